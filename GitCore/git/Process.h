#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace vantry {

class Repository;

// A child process prepared to run once: executable, arguments, working
// folder, environment and urgency. Nothing runs until runCapturingOutput().
class Process {
 public:
  // How urgent the child is; the less urgent levels run it at a higher
  // nice value.
  enum class QualityOfService { userInteractive, userInitiated, defaultLevel, utility, background };
  // Gets the writing end of the child's standard input; may throw. The
  // descriptor stays owned by the runner.
  using InputWriter = std::function<void(int fileDescriptor)>;

  QString executablePath;
  QStringList arguments;
  // None: the child starts in the caller's working folder.
  std::optional<QString> currentDirectoryPath;
  // "NAME=value" entries; none: the child inherits this process's environment.
  std::optional<QStringList> environment;
  QualityOfService qualityOfService = QualityOfService::defaultLevel;
  // None: the child may run for ever. Otherwise a child still running when
  // it expires is killed together with the processes it started, and the
  // run throws ProcessError.
  std::optional<std::chrono::milliseconds> timeout;

  // The selected git executable with the credential set-up in front of
  // `arguments`, working in `currentDirectory`, at user-interactive urgency.
  // None when no usable git is known. Waits on GitBinaryManager's queue, so
  // it must not be called from there.
  static std::optional<Process> gitProcess(const QStringList& arguments, const QUrl& currentDirectory);
  // The same in the repository's own folder.
  static std::optional<Process> gitProcess(const Repository& repository, const QStringList& arguments);

  // "-c" "credential.helper=" "-c" "credential.helper=<quoted helper>"; empty
  // when `helperPath` is none.
  static QStringList credentialArguments(const std::optional<QString>& helperPath);
  // `path` quoted for the shell git runs its helper with. The leading "/"
  // stays outside the quotes: git only treats a value that begins with "/"
  // as a command to run rather than a helper name.
  static QString quotedHelperCommand(const QString& path);
  // The gantrel executable: in VANTRY_SERVICE_DIR, beside the running
  // executable, or in its installed tree's program folder; none when absent.
  static std::optional<QString> credentialHelperPath();

  // Runs the child to its end and answers its standard output as text (empty
  // when not valid UTF-8), followed directly by its standard error when
  // `includingErrorOutput`. A non-zero exit throws ProcessError unless
  // `ignoringExitStatus`; a child that cannot be started throws ProcessError
  // too; an error of `writeInput` reaches the caller unchanged. Blocks the
  // calling thread (at most `timeout`): never call it on the main thread.
  QString runCapturingOutput(bool ignoringExitStatus, bool includingErrorOutput, bool logging,
                             const InputWriter& writeInput = {}) const;
};

}  // namespace vantry
