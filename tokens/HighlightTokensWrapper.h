#pragma once

#include "platform/xpc/Object.h"
#include "tokens/HighlightReply.h"
#include "tokens/HighlightResultWithID.h"

#include <QString>

#include <optional>

namespace vantry {

// The object that carries one highlight result across the service
// connection: the requester's id beside the result, which is kept as the raw
// dictionary that the XPC value coder made from a `HighlightResultWithID`.
//
// Its archived form is a dictionary with two entries, "requesterId" (a
// string) and "xpcObject" (that dictionary).
class HighlightTokensWrapper {
 public:
  // Encodes `result` as the value coder would at the empty coding path; throws the coder's
  // EncodingError, and then no wrapper is made.
  HighlightTokensWrapper(QString requesterId, const HighlightResultWithID& result);
  HighlightTokensWrapper() = delete;
  // The wrapper of a result already in the coded form of
  // `HighlightResultCoding`, as a writer that streams it makes it.
  static HighlightTokensWrapper ofCoded(QString requesterId, xpc::Object codedResult) {
    return HighlightTokensWrapper(std::move(requesterId), std::move(codedResult));
  }

  const QString& requesterId() const { return m_requesterId; }

  // The archived form, for the connection.
  xpc::Object archive() const;
  // The wrapper of an archived form; none when "requesterId" is missing or
  // not a string, or "xpcObject" is missing or not a dictionary.
  static std::optional<HighlightTokensWrapper> fromArchive(const xpc::Object& archive);

  // The carried result, read in place; throws the decoder's DecodingError
  // when the dictionary does not have its shape.
  HighlightReply reply() const { return HighlightReply::read(m_xpcObject); }
  // The same, decoded.
  HighlightResultWithID unwrap() const { return reply().result(); }

 private:
  HighlightTokensWrapper(QString requesterId, xpc::Object xpcObject)
      : m_requesterId(std::move(requesterId)), m_xpcObject(std::move(xpcObject)) {}

  QString m_requesterId;
  xpc::Object m_xpcObject;  // always a dictionary
};

}  // namespace vantry
