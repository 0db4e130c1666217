/*
 * Reads an object's bytes by calling the database's backends directly, with the database's own
 * read as a fallback. The bytes therefore have one of two owners: the backend that allocated them,
 * recorded in m_backend, or the libgit2 object in m_object. Moves and release() keep that
 * distinction, so that the bytes are freed once and by their owner.
 */
#include "GitCore/git/StoredObject.h"

#include "GitCore/git/LibGitError.h"

#include <utility>

namespace vantry {

std::optional<StoredObject> StoredObject::read(git_odb* database, const git_oid& id) {
  if (std::optional<StoredObject> stored = readFromBackends(database, id)) return stored;
  StoredObject object;
  {
    const int status = git_odb_read(out(object.m_object), database, &id);
    if (!LibGitError::succeeded(status) || !object.m_object) return std::nullopt;
  }
  // m_data points into m_object here and m_backend stays null, which keeps release() from freeing
  // the bytes a second time.
  object.m_data = git_odb_object_data(object.m_object.get());
  object.m_size = git_odb_object_size(object.m_object.get());
  object.m_type = git_odb_object_type(object.m_object.get());
  return object;
}

std::optional<StoredObject> StoredObject::readFromBackends(git_odb* database, const git_oid& id) {
  StoredObject object;
  const size_t backends = git_odb_num_backends(database);
  for (size_t i = 0; i < backends; ++i) {
    git_odb_backend* backend = nullptr;
    // The read function is optional in a backend, so one without it is passed over.
    if (git_odb_get_backend(&backend, database, i) != 0 || backend == nullptr || backend->read == nullptr)
      continue;
    void* data = nullptr;
    size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    const int status = backend->read(&data, &size, &type, backend, &id);
    if (status == 0) {
      // Recorded on success alone: the buffer must go back to the backend that allocated it.
      object.m_backend = backend;
      object.m_data = data;
      object.m_size = size;
      object.m_type = type;
      return object;
    }
    // A backend that lacks the object leaves no error worth keeping.
    if (data != nullptr) git_odb_backend_data_free(backend, data);
    git_error_clear();
  }
  return std::nullopt;
}

StoredObject::~StoredObject() { release(); }

// The source is left with no backend and no data, so its destructor frees nothing that now belongs
// here.
StoredObject::StoredObject(StoredObject&& other) noexcept
    : m_backend(std::exchange(other.m_backend, nullptr)),
      m_object(std::move(other.m_object)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_type(std::exchange(other.m_type, GIT_OBJECT_INVALID)) {}

StoredObject& StoredObject::operator=(StoredObject&& other) noexcept {
  if (this == &other) return *this;
  // Frees the old bytes while m_backend still names their allocator; the next line overwrites it.
  release();
  m_backend = std::exchange(other.m_backend, nullptr);
  m_object = std::move(other.m_object);
  m_data = std::exchange(other.m_data, nullptr);
  m_size = std::exchange(other.m_size, 0);
  m_type = std::exchange(other.m_type, GIT_OBJECT_INVALID);
  return *this;
}

// Can run repeatedly, as it clears both pointers. Bytes held by m_object are left to that handle.
void StoredObject::release() noexcept {
  if (m_backend != nullptr && m_data != nullptr)
    git_odb_backend_data_free(m_backend, const_cast<void*>(m_data));
  m_backend = nullptr;
  m_data = nullptr;
}

}  // namespace vantry
