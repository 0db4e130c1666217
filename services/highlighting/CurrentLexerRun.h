#pragma once

#include "platform/CancellationToken.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace vantry {

// The lexer run in progress on the main queue, for the whole process (a
// worker's run leaves the queue free, and is ended there). A run holds the main
// queue until it ends, so a newer request or a cancel of its requester,
// which would end it there, waits behind it; seen here as it arrives on a
// connection's queue, it ends the run at once. A newer request for the same
// text (a comparison asks again for both its sides a second after it
// opens) lets the run go on, and is noted: its runs answer the newer
// request instead.
class CurrentLexerRun {
 public:
  static CurrentLexerRun& shared();

  // What tells one request's text from another's: a hash of the text and
  // of the lexer it was asked for.
  static QByteArray keyOf(const QByteArray& text, const std::optional<QString>& lexerName,
                          const std::optional<QString>& filename);

  // On the main queue, for the length of one run of `requesterId`'s job on
  // the text of `key`.
  class Scope {
   public:
    Scope(const QString& requesterId, const QByteArray& key, platform::CancellationToken token);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // Whether a newer request of the requester for the same text has
    // arrived since the run began.
    bool askedAgain() const;
  };

  // On a connection's queue, as a newer request of `requesterId` arrives:
  // cancels the requester's run unless `keyOfNewText` (asked only when the
  // requester's run is in progress) is that run's key.
  void supersede(const QString& requesterId, const std::function<QByteArray()>& keyOfNewText);
  // On a connection's queue, as a cancel of `requesterId` arrives.
  void cancel(const QString& requesterId);

 private:
  struct Run {
    std::uint64_t serial = 0;
    QString requesterId;
    QByteArray key;
    platform::CancellationToken token;
    bool askedAgain = false;
  };

  CurrentLexerRun() = default;

  std::mutex m_mutex;
  std::optional<Run> m_run;
  std::uint64_t m_serial = 0;
};

}  // namespace vantry
