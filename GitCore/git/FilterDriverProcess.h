#pragma once

#include "GitCore/git/FilterDriverChild.h"

#include <QByteArray>

#include <stdexcept>

namespace vantry {

// A long-running filter driver (filter.<driver>.process) spoken to in git's
// pkt-line filter protocol, version 2: one process serves many files, one
// file at a time. It is offered the clean and smudge capabilities only: a
// driver never gets to delay a file, as nothing here writes files out of
// order. Used by one thread at a time.
class FilterDriverProcess {
 public:
  using Deadline = FilterDriverChild::Deadline;

  // The conversation broke down (the driver ended, answered out of the
  // protocol, or took too long): the process is of no further use.
  class Broken : public std::runtime_error {
   public:
    explicit Broken(const std::string& reason) : std::runtime_error(reason) {}
  };

  enum class Capability { clean = 1, smudge = 2 };
  // How the driver answered a file: `error` fails that file alone, `abort`
  // also every later one of the capability, as the driver asks.
  enum class Status { success, error, abort };
  struct Result {
    Status status = Status::error;
    QByteArray output;
  };

  // Starts the command in `directory` and makes the handshake; throws
  // Broken, or std::system_error when the command cannot be started.
  FilterDriverProcess(const QByteArray& command, const QByteArray& directory, Deadline deadline);

  bool supports(Capability capability) const { return (m_capabilities & int(capability)) != 0; }
  // Sends `input` of the repository path `path` and reads the answer;
  // throws Broken. An answer of `abort` withdraws the capability.
  Result filter(Capability capability, const QByteArray& path, const QByteArray& input, Deadline deadline);
  // The end of what the driver wrote to its standard error while the last
  // file was filtered.
  const QByteArray& errorOutput() const { return m_child.errorOutput(); }
  // Closes the driver's input, which asks it to end, and waits for its end
  // until the deadline; a driver still running then is killed.
  void close(Deadline deadline);

 private:
  void writePacket(const QByteArray& payload, Deadline deadline);
  void writeFlush(Deadline deadline);
  // False for a flush packet.
  bool readPacket(QByteArray& payload, Deadline deadline);
  QByteArray readLine(Deadline deadline);
  // The last "status=" of a list up to a flush; `current` when none.
  Status readStatus(Status current, Deadline deadline);

  FilterDriverChild m_child;
  int m_capabilities = 0;
};

}  // namespace vantry
