#pragma once

#include "platform/xpc/Object.h"
#include "platform/xpc/WireValue.h"
#include "tokens/HighlightResultWithID.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantry {

// A highlight result read in place from its coded form, as it came over
// the connection. A large file's reply holds millions of runs: decoding
// them into a run list first held the reply's bytes and the list at once,
// so the runs are read from the bytes while they are applied, and the
// bytes go with the last copy of the reply.
//
// The coded form is checked once, when the reply is read; reading its runs
// afterwards cannot fail. Copies share the bytes.
class HighlightReply {
 public:
  // The reply of a coded `HighlightResultWithID`. A form of another shape
  // than the one `HighlightResultCoding::encode` writes is read by the
  // value coder, which throws its DecodingError for one it does not accept.
  static HighlightReply read(const xpc::Object& coded);
  // The reply of a result made in this process.
  explicit HighlightReply(const HighlightResultWithID& result);

  const QString& id() const { return m_id; }
  const QString& lexerName() const { return m_lexerName; }
  std::uint32_t runCount() const { return m_count; }

  // Reads the runs in the lexer's order.
  class RunReader {
   public:
    // The next run; none after the last.
    std::optional<TokenAndRange> next();

   private:
    friend class HighlightReply;
    explicit RunReader(const HighlightReply& reply) : m_reply(&reply) {}

    const HighlightReply* m_reply;
    std::uint32_t m_index = 0;
    xpc::WireValue m_element;
  };
  // Valid while this reply lives.
  RunReader runReader() const { return RunReader(*this); }

  // The runs as a list, for a reader that keeps them.
  std::vector<TokenAndRange> runs() const;
  HighlightResultWithID result() const;

 private:
  // The token of each coded form the runs hold, by its wire bytes; a few
  // dozen at most.
  using Kinds = std::vector<std::pair<std::string, Token>>;

  HighlightReply() = default;
  // Reads a form of exactly the shape `encode` writes; false for another.
  bool readShaped(const xpc::Object& coded);
  const Token& kindOf(std::string_view bytes) const;

  xpc::Object m_coded;
  QString m_id;
  QString m_lexerName;
  xpc::WireValue m_runs;  // the run list, in m_coded's bytes
  std::uint32_t m_count = 0;
  std::shared_ptr<const Kinds> m_kinds;
};

}  // namespace vantry
