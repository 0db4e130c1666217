#pragma once

#include "platform/xpc/Object.h"
#include "tokens/TokenAndRange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantry {

// Writes a highlight result's coded form run by run, as a lexer gives the
// runs, so that a large file's millions of runs are never held as a list.
// The runs are kept in about a byte each (`PackedRuns`) and put in their
// wire form only as the answer is written onto the connection: a large
// file's answer would otherwise take some 85 bytes a run until it is sent.
// The bytes are exactly those of `XPCEncoder::encode` of the
// `HighlightResultWithID` of the same id, lexer name and runs.
class HighlightResultWriter {
 public:
  HighlightResultWriter(const QString& id, const QString& lexerName);
  ~HighlightResultWriter();
  HighlightResultWriter(const HighlightResultWriter&) = delete;
  HighlightResultWriter& operator=(const HighlightResultWriter&) = delete;

  // Makes room for about `runs` runs more, for a writer that knows how many
  // will come.
  void reserve(std::size_t runs);
  void append(const TokenAndRange& run);
  std::size_t count() const;

  // The coded result, its runs made in wire form as it is written; the
  // writer is spent.
  xpc::Object finish();

 private:
  class RunList;

  // The index of a token's kind, its wire bytes made the first time.
  std::uint64_t kindOf(const Token& token);

  QString m_id;
  QString m_lexerName;
  std::shared_ptr<RunList> m_runs;
  std::vector<Token> m_kinds;  // a few dozen at most
  std::size_t m_lastKind = 0;  // runs of one kind often follow each other
};

}  // namespace vantry
