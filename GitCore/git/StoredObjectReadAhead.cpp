#include "GitCore/git/StoredObjectReadAhead.h"

#include "GitCore/git/CheckedObjectDatabase.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/StoredObject.h"

#include <algorithm>
#include <cassert>

namespace vantry {

namespace {

// The bytes read ahead and not yet released, past the two the walk may be
// waiting for: enough for hundreds of large root trees.
constexpr std::size_t kHeldByteLimit = std::size_t(8) << 20;
// A slot keeps its buffer for the next object up to this size; a larger
// one is freed once released, so that a few huge trees do not stay.
constexpr std::size_t kKeptBufferSize = std::size_t(16) << 10;
// A walk that has caught up waits for this many more objects than the one
// it needs (or for all asked for), so that it is not woken for each one.
constexpr std::uint64_t kWakeBatch = 16;

}  // namespace

std::unique_ptr<StoredObjectReadAhead> StoredObjectReadAhead::make(git_repository* repository,
                                                                   std::size_t capacity) {
  LibGitBuffer folder;
  {
    const int status = git_repository_item_path(folder.get(), repository, GIT_REPOSITORY_ITEM_OBJECTS);
    if (!LibGitError::succeeded(status)) return nullptr;
  }
  // The backends of the folder and of the folders its info/alternates
  // names, as the repository's database has.
  LibGitHandle<git_odb> database;
  {
    const int status = CheckedObjectDatabase::open(out(database), folder.data());
    if (!LibGitError::succeeded(status) || !database) return nullptr;
  }
  return std::unique_ptr<StoredObjectReadAhead>(
      new StoredObjectReadAhead(std::move(database), std::max<std::size_t>(capacity, 2)));
}

StoredObjectReadAhead::StoredObjectReadAhead(LibGitHandle<git_odb> database, std::size_t capacity)
    : m_database(std::move(database)), m_slots(capacity) {
  m_thread = std::jthread([this](const std::stop_token& stop) { read(stop); });
}

StoredObjectReadAhead::~StoredObjectReadAhead() {
  m_thread.request_stop();
  if (m_thread.joinable()) m_thread.join();
}

StoredObjectReadAhead::Ticket StoredObjectReadAhead::request(std::span<const git_oid> ids) {
  assert(ids.size() <= capacity() - heldCount());
  const Ticket first = m_requested;
  if (ids.empty()) return first;
  bool wake = false;
  {
    const std::lock_guard lock(m_mutex);
    for (const git_oid& id : ids) m_slots[m_requested++ % m_slots.size()].id = id;
    wake = m_readerWaits;
  }
  if (wake) m_readerWake.notify_one();
  return first;
}

void StoredObjectReadAhead::release(Ticket ticket) {
  if (ticket <= m_released) return;
  assert(ticket <= m_requested);
  bool wake = false;
  {
    const std::lock_guard lock(m_mutex);
    // The reading thread counts a ticket released while it reads it as
    // never held.
    for (Ticket t = m_released; t < std::min(ticket, m_read); ++t) {
      Slot& slot = m_slots[t % m_slots.size()];
      m_heldBytes -= slot.data.size();
      if (slot.data.capacity() > kKeptBufferSize) {
        std::vector<char>().swap(slot.data);
      } else {
        slot.data.clear();
      }
    }
    m_released = ticket;
    wake = m_readerWaits;
  }
  if (wake) m_readerWake.notify_one();
}

std::optional<StoredObjectReadAhead::Bytes> StoredObjectReadAhead::bytes(Ticket ticket) {
  assert(ticket >= m_released && ticket < m_requested);
  std::unique_lock lock(m_mutex);
  if (m_read <= ticket) {
    m_walkWakesAt = std::min(ticket + 1 + kWakeBatch, m_requested);
    if (m_readerWaits) m_readerWake.notify_one();
    m_walkWake.wait(lock, [&] { return m_read > ticket; });
    m_walkWakesAt.reset();
  }
  const Slot& slot = m_slots[ticket % m_slots.size()];
  if (!slot.isRead) return std::nullopt;
  return Bytes{slot.data.data(), slot.data.size(), slot.type};
}

void StoredObjectReadAhead::read(const std::stop_token& stop) {
  std::unique_lock lock(m_mutex);
  while (!stop.stop_requested()) {
    // What was released unread is never read.
    m_read = std::max(m_read, m_released);
    // The walk may wait for the two tickets of one commit whatever is held.
    const auto mayRead = [&] {
      return m_read < m_requested && (m_read < m_released + 2 || m_heldBytes < kHeldByteLimit);
    };
    if (!mayRead()) {
      // A walk waiting for a batch that the byte limit cuts short takes
      // what has been read.
      if (m_walkWakesAt) m_walkWake.notify_one();
      m_readerWaits = true;
      const bool woken = m_readerWake.wait(lock, stop, [&] {
        m_read = std::max(m_read, m_released);
        return mayRead();
      });
      m_readerWaits = false;
      if (!woken) return;
    }
    const Ticket ticket = m_read;
    Slot& slot = m_slots[ticket % m_slots.size()];
    const git_oid id = slot.id;
    lock.unlock();
    const std::optional<StoredObject> object = StoredObject::readFromBackends(m_database.get(), id);
    slot.isRead = object.has_value();
    slot.type = object ? object->type() : GIT_OBJECT_INVALID;
    if (object) {
      slot.data.assign(object->data(), object->data() + object->size());
    } else {
      slot.data.clear();
    }
    lock.lock();
    if (ticket >= m_released) {
      m_heldBytes += slot.data.size();
    } else {
      slot.data.clear();
    }
    m_read = ticket + 1;
    if (m_walkWakesAt && m_read >= std::min(*m_walkWakesAt, m_requested)) m_walkWake.notify_one();
  }
}

}  // namespace vantry
