#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

// The texts of requests on their way from a connection's queue to the main
// queue, where their jobs are registered, for the whole process.
//
// A request whose job is not registered yet when a newer request or a
// cancel of the same requester arrives is never lexed: the newer message
// reaches the main queue before the run that the older registration
// schedules, and cancels it. So its text is let go at once instead of
// waiting behind a long lexer run, which is when a comparison that asks
// again for both its sides would otherwise hold every text at once.
class PendingTexts {
 public:
  class Entry;

  static PendingTexts& shared();

  // On a connection's queue: holds `text` for the requester's newest
  // request, lets go of the text of its previous one when that is still on
  // its way, and calls `post` (which puts the request on the main queue)
  // in the same step, so that no registration falls between the two.
  void arrive(const QString& requesterId, const QByteArray& text, const std::optional<QString>& lexerName,
              const std::optional<QString>& filename,
              const std::function<void(std::shared_ptr<Entry>)>& post);
  // On a connection's queue: lets go of the text of the requester's request
  // still on its way, and calls `post` (which puts the cancel on the main
  // queue) in the same step.
  void cancel(const QString& requesterId, const std::function<void()>& post);

  // On the main queue, as the request's job is registered: its text, or
  // none when it was let go.
  std::optional<QByteArray> take(const std::shared_ptr<Entry>& entry);

  // On the main queue, as a run of the requester begins: the key
  // (`CurrentLexerRun::keyOf`) of its newer request still on its way, if
  // any. That request replaces the run's job as soon as it is registered.
  std::optional<QByteArray> keyOnItsWay(const QString& requesterId);

  // The texts of every request still on its way, shared, not copied.
  std::vector<QByteArray> textsOnTheirWay();

 private:
  PendingTexts() = default;

  // Called with the mutex held.
  void letGoLocked(const QString& requesterId);

  std::mutex m_mutex;
  std::map<QString, std::shared_ptr<Entry>> m_onTheirWay;  // by requester, the newest one only
};

class PendingTexts::Entry {
 private:
  friend class PendingTexts;
  QString m_requesterId;
  std::optional<QString> m_lexerName;
  std::optional<QString> m_filename;
  std::optional<QByteArray> m_text;  // guarded by the mutex of `PendingTexts`
};

}  // namespace vantry
