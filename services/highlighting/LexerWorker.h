#pragma once

#include "Highlighter/Highlighter.h"
#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace vantry {

// One text lexed in a process of its own, so that two panes' texts are
// lexed side by side: a fork of the service (`Highlighter::forkWorker`),
// which shares the interpreter, Pygments and the lexers with the service
// and with every other worker instead of loading them again, and which
// gets the text the same way, without a copy. The worker writes its runs
// into a pipe as the lexer gives them and ends; a thread of the service
// reads them into the run's sink. Both are gone once the run has ended:
// nothing of a worker waits for the next text.
//
// A worker that ends without its last word (it crashed, or was killed) gave
// no result; one that says nothing for `quietLimit` is taken for hung and
// ended, with no result either.
class LexerWorker {
 public:
  // On the reader thread, once the worker process is gone: whether the
  // sink took a whole result.
  using Done = std::function<void(bool lexed)>;

  // Forks the worker for `text` (let go here once the worker has it) and
  // starts reading it; none, with `text` kept, when no process could be
  // made. The worker lets go at once of its copy of the pages of
  // `otherTexts`, the service's texts that it never reads: each would
  // otherwise stay resident twice until the worker ends. The sink is the
  // reader's until `done` has run.
  static std::unique_ptr<LexerWorker> start(QByteArray& text, const std::vector<QByteArray>& otherTexts,
                                            const std::optional<QString>& lexerName,
                                            const std::optional<QString>& filename,
                                            std::shared_ptr<Highlighter::Sink> sink, Done done);
  // Ends the worker, then waits for the reader.
  ~LexerWorker();
  LexerWorker(const LexerWorker&) = delete;
  LexerWorker& operator=(const LexerWorker&) = delete;

  // Ends the worker at once; `done` follows with no result.
  void cancel();

  pid_t processIdentifier() const { return m_pid; }
  // Whether the process is gone (reaped), which the service's main queue
  // learns only later, through `done`.
  bool hasEnded() const { return m_ended.load(); }

  // How long a worker may go without a word before it is taken for hung;
  // tests shorten it.
  static std::chrono::milliseconds quietLimit();
  static void setQuietLimit(std::chrono::milliseconds limit);

 private:
  LexerWorker(pid_t pid, platform::FileDescriptor output, platform::FileDescriptor wake,
              std::shared_ptr<Highlighter::Sink> sink, Done done);
  // The reader thread's whole work: the runs, then the process reaped.
  void read();

  const pid_t m_pid;
  const platform::FileDescriptor m_output;  // the pipe's reading end
  const platform::FileDescriptor m_wake;    // an event that asks the reader to end the worker
  const std::shared_ptr<Highlighter::Sink> m_sink;
  const Done m_done;
  std::atomic<bool> m_ended{false};
  std::thread m_reader;
};

}  // namespace vantry
