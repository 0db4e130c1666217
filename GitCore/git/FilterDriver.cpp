#include "GitCore/git/FilterDriver.h"

#include "GitCore/git/FilterDriverChild.h"
#include "GitCore/git/FilterDriverProcess.h"
#include "GitCore/git/LibGitHandle.h"

#include <git2.h>
#include <git2/sys/filter.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace vantry {

namespace {

constexpr const char* kFilterName = "driver";
// How long a long-running driver is given to end when it is no longer
// needed, before it is killed.
constexpr std::chrono::milliseconds kProcessEndLimit{2000};

std::atomic<std::chrono::milliseconds::rep> timeLimitMilliseconds{60000};

// What check() found for one file, for the stream that filters it.
struct Payload {
  QByteArray driver;
  QByteArray path;
  bool clean = true;
  bool required = false;
  QByteArray command;  // filter.<driver>.clean or .smudge; empty with a process
  QByteArray process;
  QByteArray directory;      // where the driver runs: the working tree
  QByteArray repositoryKey;  // the repository's git folder
};

std::optional<QByteArray> configString(git_config* config, const QByteArray& name) {
  LibGitBuffer value;
  if (git_config_get_string_buf(value.get(), config, name.constData()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  return QByteArray(value.data(), qsizetype(value.size()));
}

bool configBool(git_config* config, const QByteArray& name) {
  int value = 0;
  if (git_config_get_bool(&value, config, name.constData()) != 0) {
    git_error_clear();
    return false;
  }
  return value != 0;
}

// `text` in single quotes for the shell, as git quotes %f: a quote ends
// the quoting, and so does "!" for the shells that expand it there.
QByteArray shellQuoted(const QByteArray& text) {
  QByteArray quoted("'");
  for (const char c : text) {
    if (c == '\'' || c == '!') {
      quoted += "'\\";
      quoted += c;
      quoted += '\'';
    } else {
      quoted += c;
    }
  }
  return quoted + '\'';
}

// git's expansion: %f is the quoted path, %% a percent sign, and any other
// percent sign stays.
QByteArray expandedCommand(const QByteArray& command, const QByteArray& path) {
  QByteArray expanded;
  for (qsizetype i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == 'f') {
      expanded += shellQuoted(path);
      ++i;
    } else if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '%') {
      expanded += '%';
      ++i;
    } else {
      expanded += command[i];
    }
  }
  return expanded;
}

FilterDriverChild::Deadline deadlineFromNow() {
  return std::chrono::steady_clock::now() + FilterDriver::timeLimit();
}

QByteArray timeLimitText() {
  const auto milliseconds = FilterDriver::timeLimit().count();
  if (milliseconds % 1000 == 0) return QByteArray::number(milliseconds / 1000) + " s";
  return QByteArray::number(milliseconds) + " ms";
}

QByteArray withErrorOutput(QByteArray reason, const QByteArray& errorOutput) {
  const QByteArray trimmed = errorOutput.trimmed();
  if (!trimmed.isEmpty()) reason += ": " + trimmed;
  return reason;
}

// The outcome of one file's filtering: its output, or why it failed.
struct Outcome {
  std::optional<QByteArray> output;
  QByteArray failure;
};

Outcome runCommand(const Payload& payload, const QByteArray& input) {
  const FilterDriverChild::Deadline deadline = deadlineFromNow();
  try {
    FilterDriverChild child(expandedCommand(payload.command, payload.path), payload.directory);
    try {
      // A driver may answer without reading all it is given, as git allows.
      child.write(input.constData(), size_t(input.size()), deadline);
      child.closeInput();
      const int status = child.wait(deadline);
      if (status != 0)
        return {std::nullopt,
                withErrorOutput("it exited with status " + QByteArray::number(status), child.errorOutput())};
      return {std::move(child.output()), {}};
    } catch (const FilterDriverChild::Expired&) {
      child.kill();
      return {std::nullopt,
              withErrorOutput("it did not finish within " + timeLimitText() + " and was stopped",
                              child.errorOutput())};
    }
  } catch (const std::system_error& error) {
    return {std::nullopt, QByteArray("it could not be run: ") + error.what()};
  }
}

// One long-running driver of one repository, used by one file at a time.
struct ProcessSlot {
  std::mutex mutex;
  std::unique_ptr<FilterDriverProcess> process;
};

// The long-running drivers: one a repository and command, as git keeps one
// a command for its own run. They end when libgit2 shuts down; at exit,
// their input closes with this process. Made once and never destroyed, as
// a worker still filtering at exit reaches it.
class ProcessPool {
 public:
  static ProcessPool& shared() {
    static ProcessPool* const pool = new ProcessPool;
    return *pool;
  }

  std::shared_ptr<ProcessSlot> slot(const QByteArray& repositoryKey, const QByteArray& command) {
    const std::lock_guard lock(m_mutex);
    std::shared_ptr<ProcessSlot>& slot = m_slots[{repositoryKey, command}];
    if (!slot) slot = std::make_shared<ProcessSlot>();
    return slot;
  }

  void endAll() {
    std::map<std::pair<QByteArray, QByteArray>, std::shared_ptr<ProcessSlot>> slots;
    {
      const std::lock_guard lock(m_mutex);
      slots.swap(m_slots);
    }
    const auto deadline = std::chrono::steady_clock::now() + kProcessEndLimit;
    for (auto& [key, slot] : slots) {
      const std::lock_guard lock(slot->mutex);
      if (slot->process) slot->process->close(deadline);
      slot->process.reset();
    }
  }

 private:
  ProcessPool() = default;

  std::mutex m_mutex;
  std::map<std::pair<QByteArray, QByteArray>, std::shared_ptr<ProcessSlot>> m_slots;
};

Outcome runProcess(const Payload& payload, const QByteArray& input) {
  const FilterDriverChild::Deadline deadline = deadlineFromNow();
  const std::shared_ptr<ProcessSlot> slot =
      ProcessPool::shared().slot(payload.repositoryKey, payload.process);
  const std::lock_guard lock(slot->mutex);
  const auto capability =
      payload.clean ? FilterDriverProcess::Capability::clean : FilterDriverProcess::Capability::smudge;
  QByteArray errorOutput;
  try {
    if (!slot->process)
      slot->process = std::make_unique<FilterDriverProcess>(payload.process, payload.directory, deadline);
    if (!slot->process->supports(capability)) return {std::nullopt, "the driver does not offer it"};
    FilterDriverProcess::Result result = slot->process->filter(capability, payload.path, input, deadline);
    switch (result.status) {
      case FilterDriverProcess::Status::success:
        return {std::move(result.output), {}};
      case FilterDriverProcess::Status::error:
        return {std::nullopt,
                withErrorOutput("the driver answered with an error", slot->process->errorOutput())};
      case FilterDriverProcess::Status::abort:
        return {std::nullopt, withErrorOutput("the driver gave it up", slot->process->errorOutput())};
    }
    return {std::nullopt, "the driver answered out of the protocol"};
  } catch (const FilterDriverChild::Expired&) {
    if (slot->process) errorOutput = slot->process->errorOutput();
    slot->process.reset();
    return {std::nullopt,
            withErrorOutput("it did not finish within " + timeLimitText() + " and was stopped", errorOutput)};
  } catch (const FilterDriverProcess::Broken& broken) {
    if (slot->process) errorOutput = slot->process->errorOutput();
    slot->process.reset();
    return {std::nullopt, withErrorOutput(broken.what(), errorOutput)};
  } catch (const std::system_error& error) {
    slot->process.reset();
    return {std::nullopt, QByteArray("it could not be run: ") + error.what()};
  }
}

QByteArray failureMessage(const Payload& payload, const QByteArray& reason) {
  return payload.path + ": the " + (payload.clean ? "clean" : "smudge") + " filter '" + payload.driver +
         "' failed: " + reason;
}

int fail(const Payload& payload, const QByteArray& reason) {
  git_error_set_str(GIT_ERROR_FILTER, failureMessage(payload, reason).constData());
  return -1;
}

// --- the libgit2 filter ------------------------------------------------------

// The content of one file is gathered whole: a driver gets it all on its
// input, and its output decides what goes on.
struct DriverStream {
  git_writestream base;
  Payload* payload;
  git_writestream* next;
  QByteArray input;
};

int streamWrite(git_writestream* stream, const char* buffer, size_t length) {
  auto* self = reinterpret_cast<DriverStream*>(stream);
  try {
    self->input.append(buffer, qsizetype(length));
  } catch (const std::bad_alloc&) {
    git_error_set_oom();
    return -1;
  }
  return 0;
}

int streamClose(git_writestream* stream) {
  auto* self = reinterpret_cast<DriverStream*>(stream);
  const Payload& payload = *self->payload;
  Outcome outcome;
  try {
    outcome = payload.process.isEmpty() ? runCommand(payload, self->input) : runProcess(payload, self->input);
  } catch (const std::exception& error) {
    outcome = {std::nullopt, error.what()};
  }
  const QByteArray* result = &self->input;
  if (outcome.output) {
    result = &*outcome.output;
  } else if (payload.required) {
    return fail(payload, outcome.failure);
  }
  if (!result->isEmpty()) {
    const int status = self->next->write(self->next, result->constData(), size_t(result->size()));
    if (status < 0) return status;
  }
  return self->next->close(self->next);
}

void streamFree(git_writestream* stream) { delete reinterpret_cast<DriverStream*>(stream); }

int check(git_filter*, void** payload, const git_filter_source* source, const char** attributeValues) {
  if (!attributeValues[0] || !git_filter_source_path(source)) return GIT_PASSTHROUGH;
  const QByteArray driver(attributeValues[0]);
  git_repository* repository = git_filter_source_repo(source);
  LibGitHandle<git_config> config;
  if (const int status = git_repository_config_snapshot(out(config), repository); status != 0) return status;
  const QByteArray prefix = "filter." + driver + '.';
  const bool clean = git_filter_source_mode(source) == GIT_FILTER_TO_ODB;
  const std::optional<QByteArray> process = configString(config.get(), prefix + "process");
  const std::optional<QByteArray> command = configString(config.get(), prefix + (clean ? "clean" : "smudge"));
  const bool required = configBool(config.get(), prefix + "required");

  auto made = std::make_unique<Payload>();
  made->driver = driver;
  made->path = git_filter_source_path(source);
  made->clean = clean;
  made->required = required;
  if (process && !process->isEmpty()) {
    made->process = *process;
  } else if (command && !command->isEmpty()) {
    made->command = *command;
  } else if (required) {
    return fail(*made, "it has no command");
  } else {
    return GIT_PASSTHROUGH;
  }
  const char* workdir = git_repository_workdir(repository);
  made->repositoryKey = git_repository_path(repository);
  made->directory = workdir ? QByteArray(workdir) : made->repositoryKey;
  *payload = made.release();
  return 0;
}

int stream(git_writestream** out, git_filter*, void** payload, const git_filter_source*,
           git_writestream* next) {
  auto* made = new DriverStream{};
  made->base.write = streamWrite;
  made->base.close = streamClose;
  made->base.free = streamFree;
  made->payload = static_cast<Payload*>(*payload);
  made->next = next;
  *out = &made->base;
  return 0;
}

void cleanup(git_filter*, void* payload) { delete static_cast<Payload*>(payload); }

void shutdown(git_filter*) { ProcessPool::shared().endAll(); }

git_filter makeFilter() {
  git_filter filter;
  git_filter_init(&filter, GIT_FILTER_VERSION);
  // Only a driver's name: an attribute set without a value names none.
  filter.attributes = "filter=*";
  filter.shutdown = shutdown;
  filter.check = check;
  filter.stream = stream;
  filter.cleanup = cleanup;
  return filter;
}

git_filter driverFilter = makeFilter();
std::mutex registration;

}  // namespace

void FilterDriver::install() {
  const std::lock_guard lock(registration);
  if (git_filter_lookup(kFilterName)) return;
  // Run last on checkout and first on staging, as git runs its drivers
  // around the line-end and ident filters.
  if (git_filter_register(kFilterName, &driverFilter, GIT_FILTER_DRIVER_PRIORITY) != 0) git_error_clear();
}

std::chrono::milliseconds FilterDriver::timeLimit() {
  return std::chrono::milliseconds(timeLimitMilliseconds);
}

void FilterDriver::setTimeLimit(std::chrono::milliseconds limit) { timeLimitMilliseconds = limit.count(); }

}  // namespace vantry
