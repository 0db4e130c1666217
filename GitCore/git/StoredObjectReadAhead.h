#pragma once

#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LibGitScope.h"

#include <git2.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

namespace vantry {

// The stored bytes of objects that a walk will need, read on a thread of
// its own ahead of the walk and in the order asked for, so that the walk
// scans bytes already in memory while the next ones are inflated. The
// thread reads through an object database of its own (the repository's
// objects folder and its alternates), so it takes no repository lock and no
// libgit2 handle is ever used by two threads. An object it cannot read is
// answered as missing, without a log line: the caller then reads it itself,
// as it would without this.
//
// Called by one thread at a time (the walk's); destroying it stops its
// thread within one read and joins it.
class StoredObjectReadAhead {
 public:
  // A number given to each object asked for, one more than the last.
  using Ticket = std::uint64_t;
  struct Bytes {
    const char* data;
    std::size_t size;
    git_object_t type;
  };

  // Under the repository lock of `repository`. Holds at most `capacity`
  // tickets; null when the objects folder cannot be opened.
  static std::unique_ptr<StoredObjectReadAhead> make(git_repository* repository, std::size_t capacity);
  ~StoredObjectReadAhead();
  StoredObjectReadAhead(const StoredObjectReadAhead&) = delete;
  StoredObjectReadAhead& operator=(const StoredObjectReadAhead&) = delete;

  // The tickets not yet released; at most `capacity`.
  std::size_t heldCount() const { return std::size_t(m_requested - m_released); }
  std::size_t capacity() const { return m_slots.size(); }
  // The ticket the next request gets.
  Ticket nextTicket() const { return m_requested; }
  // Asks for `ids` in order; at most capacity() - heldCount() of them.
  // Answers the first one's ticket.
  Ticket request(std::span<const git_oid> ids);
  // Lets go of every ticket before `ticket` (read or not).
  void release(Ticket ticket);
  // The bytes of a held ticket, waiting until they are read; none when the
  // object could not be read. They live until the ticket is released.
  std::optional<Bytes> bytes(Ticket ticket);

 private:
  StoredObjectReadAhead(LibGitHandle<git_odb> database, std::size_t capacity);
  void read(const std::stop_token& stop);

  struct Slot {
    git_oid id;
    bool isRead = false;
    git_object_t type = GIT_OBJECT_INVALID;
    std::vector<char> data;
  };

  LibGitScope m_libgit;
  // Used only by the reading thread while it runs.
  LibGitHandle<git_odb> m_database;
  std::vector<Slot> m_slots;

  // Guards the counts below; a slot belongs to the reading thread from its
  // request until it is read, then to the walk until it is released.
  std::mutex m_mutex;
  // Wakes the reading thread: more asked for, or room made.
  std::condition_variable_any m_readerWake;
  // Wakes the walk: enough read.
  std::condition_variable m_walkWake;
  Ticket m_requested = 0;
  Ticket m_read = 0;
  Ticket m_released = 0;
  // The bytes read and not yet released.
  std::size_t m_heldBytes = 0;
  bool m_readerWaits = false;
  // While the walk waits: the count of read tickets that wakes it.
  std::optional<Ticket> m_walkWakesAt;

  // Last, so that it stops and is joined before anything above goes.
  std::jthread m_thread;
};

}  // namespace vantry
