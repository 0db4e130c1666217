#pragma once

#include "GitCore/git/LibGitHandle.h"

#include <memory>
#include <utility>

namespace vantry {

// The single owner of one libgit2 pointer, shared by every copy of the
// wrapper that holds it: the pointer is freed with its kind's git_*_free when
// the last copy goes, on whichever thread that happens, and never otherwise.
// It may be empty.
template <class T>
class LibGitObject {
 public:
  LibGitObject() = default;
  explicit LibGitObject(LibGitHandle<T> handle) : m_object(std::move(handle)) {}

  // Borrowed: valid while any copy of this object lives. Use it only inside
  // a lock section of the repository it was read from.
  T* object() const { return m_object.get(); }
  explicit operator bool() const { return m_object != nullptr; }

  // How many copies share the pointer; for tests of ownership.
  long useCount() const { return m_object.use_count(); }

  friend bool operator==(const LibGitObject& a, const LibGitObject& b) { return a.m_object == b.m_object; }

 private:
  std::shared_ptr<T> m_object;
};

}  // namespace vantry
