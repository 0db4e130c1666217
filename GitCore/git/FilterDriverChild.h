#pragma once

#include <QByteArray>

#include <chrono>
#include <stdexcept>

#include <sys/types.h>

namespace vantry {

// One filter driver command running under the shell, as git runs it, with
// its standard input, output and error on pipes of ours. Input is written
// while output is read, so that a driver that answers before it has read
// everything stalls neither side; every wait ends at the deadline given.
// Used by one thread at a time.
class FilterDriverChild {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // The driver did not get as far as asked before the deadline.
  class Expired : public std::runtime_error {
   public:
    Expired() : std::runtime_error("the filter driver did not answer in time") {}
  };

  // Starts `sh -c command` in `directory`, in a process group of its own.
  // Throws std::system_error when it cannot be started.
  FilterDriverChild(const QByteArray& command, const QByteArray& directory);
  // A child still running is killed with its group and reaped.
  ~FilterDriverChild();
  FilterDriverChild(const FilterDriverChild&) = delete;
  FilterDriverChild& operator=(const FilterDriverChild&) = delete;

  // Writes `size` bytes, keeping the output meanwhile. False when the driver
  // stopped reading first (its input closed, or it ended).
  bool write(const char* data, size_t size, Deadline deadline);
  void closeInput();
  // Reads until the unconsumed output holds at least `count` bytes; false
  // when the output ended first.
  bool fill(qsizetype count, Deadline deadline);
  // Reads the output to its end.
  void readToEnd(Deadline deadline);
  // The output read and not yet taken by the caller.
  QByteArray& output() { return m_output; }
  // The end of what the driver wrote to its standard error.
  const QByteArray& errorOutput() const { return m_errorOutput; }
  void forgetErrorOutput() { m_errorOutput.clear(); }
  // Waits for the end of the driver (its output is read to the end first)
  // and answers its exit status, 128 + the signal's number for a driver
  // ended by a signal.
  int wait(Deadline deadline);
  // Ends the driver and what it started at once.
  void kill();

 private:
  // One round of waiting: writes from `data` when `size` is not 0, reads
  // whatever has arrived. Answers the bytes written.
  size_t pump(const char* data, size_t size, Deadline deadline);
  void readFrom(int& descriptor, QByteArray& into, bool isErrorOutput);
  void reap();

  pid_t m_pid = -1;
  int m_pidDescriptor = -1;
  int m_input = -1;
  int m_outputDescriptor = -1;
  int m_errorDescriptor = -1;
  bool m_reaped = false;
  int m_status = -1;
  QByteArray m_output;
  QByteArray m_errorOutput;
};

}  // namespace vantry
