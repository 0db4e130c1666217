#pragma once

#include "Highlighter/Highlighter.h"
#include "tokens/TokenAndRange.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// The runs of the last few texts the service lexed, by a hash of the text
// and of the lexer it was asked for. A comparison asks again for its two
// texts when it runs again a second after it opens, and lexing is nearly all
// of its time: a text asked for again is answered from here. Entries take a
// few bytes a run, are few, and are let go a while after their last use, so
// an idle service gives its memory back. Main queue only.
class LexedTexts {
 public:
  static constexpr std::size_t kMaximumTexts = 4;
  // About 190 MB of runs in all; a text with more is not kept.
  static constexpr std::size_t kMaximumRuns = 16'000'000;
  static constexpr std::chrono::seconds kKeptWhileIdle{20};

  class Lexed;

  // Passes the runs on to `target` and keeps a copy of them, while they fit.
  class Recording final : public Highlighter::Sink {
   public:
    explicit Recording(Highlighter::Sink& target);
    ~Recording() override;
    void begin(const QString& lexerName) override;
    void append(const TokenAndRange& run) override;
    // What was recorded, or none when the runs did not fit.
    std::shared_ptr<const Lexed> take();

   private:
    Highlighter::Sink& m_target;
    std::shared_ptr<Lexed> m_lexed;
  };

  static QByteArray keyOf(const QByteArray& text, const std::optional<QString>& lexerName,
                          const std::optional<QString>& filename);

  // Hands the kept runs of `key` to `sink`, as the lexer gave them; false
  // when none are kept.
  bool replay(const QByteArray& key, Highlighter::Sink& sink);
  void keep(const QByteArray& key, std::shared_ptr<const Lexed> lexed);

  std::size_t count() const { return m_entries.size(); }

 private:
  struct Entry {
    QByteArray key;
    std::shared_ptr<const Lexed> lexed;
    std::chrono::steady_clock::time_point lastUse;
  };

  void dropIdle();
  std::size_t runCount() const;

  std::list<Entry> m_entries;  // the most recently used first
  bool m_dropScheduled = false;
};

class LexedTexts::Lexed {
 public:
  void replay(Highlighter::Sink& sink) const;
  std::size_t runCount() const { return m_runs.size(); }

 private:
  friend class LexedTexts::Recording;
  // 12 bytes a run: offsets of texts up to 4 GiB, up to 65,536 kinds.
  struct Run {
    std::uint32_t start;
    std::uint32_t length;
    std::uint16_t kind;
  };

  QString m_lexerName;
  std::vector<Token> m_kinds;
  std::vector<Run> m_runs;
};

}  // namespace vantry
