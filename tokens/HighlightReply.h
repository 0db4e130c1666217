#pragma once

#include "platform/xpc/Object.h"
#include "tokens/HighlightResultWithID.h"
#include "tokens/PackedRuns.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace xpc {
class WireStream;
}

namespace vantry {

// A highlight result as it came over the connection, its runs kept in
// about a byte each (`PackedRuns`). A large file's reply holds millions of
// runs at some 80 bytes each in its coded form and 32 decoded: the coded
// form is read once, off the main thread, into the packed runs, and the
// received bytes can go before the runs are applied.
//
// The coded form is checked whole when the reply is read; reading its runs
// afterwards cannot fail. Copies share the runs.
class HighlightReply {
 public:
  // The reply of a coded `HighlightResultWithID`. A form of another shape
  // than the one `HighlightResultCoding::encode` writes is read by the
  // value coder, which throws its DecodingError for one it does not accept.
  static HighlightReply read(const xpc::Object& coded);
  // The same for a coded result read as its bytes arrive, exactly one
  // value of `stream`, so that the bytes are never all held; none for a
  // form of another shape or a token the value coder does not read (it is
  // skipped). Throws Wire::Error for bytes that break the wire form.
  static std::optional<HighlightReply> readArriving(xpc::WireStream& stream);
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
    explicit RunReader(const HighlightReply& reply);

    const HighlightReply* m_reply;
    std::uint32_t m_index = 0;
    PackedRuns::Reader m_packed;
  };
  // Valid while this reply lives.
  RunReader runReader() const { return RunReader(*this); }

  // The runs as a list, for a reader that keeps them.
  std::vector<TokenAndRange> runs() const;
  HighlightResultWithID result() const;

 private:
  // Each run's kind is its index in `kinds`.
  struct Runs {
    PackedRuns packed;
    std::vector<Token> kinds;  // a few dozen at most
  };

  class RunsBuilder;

  HighlightReply() = default;
  // Reads a form of exactly the shape `encode` writes; false for another.
  bool readShaped(const xpc::Object& coded);
  bool readShaped(xpc::WireStream& stream);

  QString m_id;
  QString m_lexerName;
  std::uint32_t m_count = 0;
  std::shared_ptr<const Runs> m_runs;
};

}  // namespace vantry
