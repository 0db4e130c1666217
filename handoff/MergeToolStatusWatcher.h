#pragma once

#include "handoff/MergeToolMetaData.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class DirectoryWatchSource;
class DispatchQueue;
}  // namespace platform

namespace vantry {

class SessionFolderHold;

// Waits in the tool for the outcome of a merge session: on every change in
// the session folder it reads "status"; a valid value removes the folder and
// ends the process with that value as exit status. From its creation on it
// holds the folder (SessionFolderHold), so that the application can tell a
// session whose tool is still waiting from one whose tool is gone.
//
// All state is touched only on one serial queue shared by every watcher.
// The caller keeps the watcher alive while it waits; releasing it stops the
// watching.
class MergeToolStatusWatcher : public std::enable_shared_from_this<MergeToolStatusWatcher> {
 public:
  // Called with the outcome instead of ending the process (tests).
  using ExitFunction = std::function<void(int status)>;

  // Starts watching the session folder at once, on the watcher's queue.
  static std::shared_ptr<MergeToolStatusWatcher> create(const MergeToolMetaData& metadata,
                                                        ExitFunction exit = terminateProcess);
  ~MergeToolStatusWatcher();

  // Waits until the watching has been set up (and the status file already
  // there has been read); answers whether the folder is watched and held.
  bool waitUntilStarted();

  // Reads "status" once more, on the watcher's queue; used when the session
  // may have ended without a change event having been delivered yet.
  void checkNow();

  const QString& metadataPath() const { return m_metadataPath; }
  const QString& statusPath() const { return m_statusPath; }

  // "status" parsed as a decimal signed 32-bit integer ("+" or "-", then
  // digits, nothing else); absent otherwise.
  static std::optional<int> parseStatus(const QByteArray& text);

  // Flushes the standard streams and ends the process with `status`.
  [[noreturn]] static void terminateProcess(int status);

 private:
  MergeToolStatusWatcher(const MergeToolMetaData& metadata, ExitFunction exit);
  static platform::DispatchQueue& queue();

  bool start();
  void readMergeStatusAndExit();

  QString m_metadataPath;
  QString m_statusPath;
  ExitFunction m_exit;
  std::unique_ptr<SessionFolderHold> m_hold;  // taken before the application hears of the session
  std::unique_ptr<platform::DirectoryWatchSource> m_dispatchSource;
  bool m_started = false;
  bool m_finished = false;
};

}  // namespace vantry
