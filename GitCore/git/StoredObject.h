#pragma once

#include "GitCore/git/LibGitHandle.h"

#include <git2.h>
#include <git2/sys/odb_backend.h>

#include <cstddef>
#include <optional>

namespace vantry {

// The stored bytes of one object, read from the object database's backends
// themselves: libgit2's object caches neither hold nor keep them. A walk
// that reads each tree once would otherwise fill the caches with objects
// nothing reads again. An object no backend has (one written since the
// packs were listed) is read through the database as usual.
class StoredObject {
 public:
  // Under the repository lock of `database`. None when the object cannot be
  // read (logged).
  static std::optional<StoredObject> read(git_odb* database, const git_oid& id);
  // From the backends alone, without the database's own read: none, and
  // nothing logged, when no backend has the object. By whichever single
  // thread uses `database`.
  static std::optional<StoredObject> readFromBackends(git_odb* database, const git_oid& id);

  ~StoredObject();
  StoredObject(StoredObject&& other) noexcept;
  StoredObject& operator=(StoredObject&& other) noexcept;
  StoredObject(const StoredObject&) = delete;
  StoredObject& operator=(const StoredObject&) = delete;

  // Borrowed: lives as long as this object.
  const char* data() const { return static_cast<const char*>(m_data); }
  std::size_t size() const { return m_size; }
  git_object_t type() const { return m_type; }

 private:
  StoredObject() = default;
  void release() noexcept;

  // The backend that allocated m_data, or none when m_object holds it.
  git_odb_backend* m_backend = nullptr;
  LibGitHandle<git_odb_object> m_object;
  const void* m_data = nullptr;
  std::size_t m_size = 0;
  git_object_t m_type = GIT_OBJECT_INVALID;
};

}  // namespace vantry
