#pragma once

#include "platform/xpc/Object.h"
#include "platform/xpc/WireWriter.h"
#include "tokens/TokenAndRange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantry {

// Writes a highlight result's coded form run by run, as a lexer gives the
// runs, so that a large file's millions of runs are never held as a list
// before they are written. The bytes are exactly those of
// `XPCEncoder::encode` of the `HighlightResultWithID` of the same id, lexer
// name and runs.
class HighlightResultWriter {
 public:
  HighlightResultWriter(const QString& id, const QString& lexerName);
  HighlightResultWriter(const HighlightResultWriter&) = delete;
  HighlightResultWriter& operator=(const HighlightResultWriter&) = delete;

  // Makes room for about `runs` runs more, for a writer that knows how many
  // will come.
  void reserve(std::size_t runs);
  void append(const TokenAndRange& run);
  std::size_t count() const { return m_count; }

  // The coded result, in wire form; the writer is spent.
  xpc::Object finish();

 private:
  // The wire bytes of a token's coded form (one value, without the frame's
  // header and version), made once for each kind a result holds.
  const std::string& bytesOf(const Token& token);

  xpc::WireWriter m_writer;
  std::size_t m_top = 0;
  std::size_t m_body = 0;
  std::size_t m_list = 0;
  std::size_t m_count = 0;
  std::vector<std::pair<Token, std::string>> m_kinds;  // a few dozen at most
  std::size_t m_lastKind = 0;                          // runs of one kind often follow each other
};

}  // namespace vantry
