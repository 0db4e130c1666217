#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class DispatchQueue;

// Reports changes to the entries of one folder (a file created, removed,
// moved in or out, or closed after writing) through inotify. Events that
// arrive together are delivered as one call of the event handler on the
// given queue. The folder itself is not followed when it is a symbolic link.
//
// A source starts suspended: set the handlers, then `resume()`. After
// `cancel()` (or destruction) no event handler starts any more and the cancel
// handler runs once on the queue. The queue must outlive the source.
class DirectoryWatchSource {
 public:
  using Handler = std::function<void()>;

  DirectoryWatchSource(QString folderPath, DispatchQueue& queue);
  ~DirectoryWatchSource();
  DirectoryWatchSource(const DirectoryWatchSource&) = delete;
  DirectoryWatchSource& operator=(const DirectoryWatchSource&) = delete;

  const QString& folderPath() const { return m_folderPath; }

  void setEventHandler(Handler handler);
  void setCancelHandler(Handler handler);

  // Starts watching; answers false (and watches nothing) when the folder
  // cannot be watched, for example because it does not exist.
  bool resume();
  void cancel();
  bool isCancelled() const;

 private:
  struct State;
  QString m_folderPath;
  std::shared_ptr<State> m_state;
};

}  // namespace platform
