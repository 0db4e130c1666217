#pragma once

#include <git2.h>
#include <git2/sys/commit_graph.h>
#include <git2/sys/odb_backend.h>

#include <memory>

namespace vantry {

// The owning types of libgit2 handles: each handle kind is freed by its own
// git_*_free, and only through one of these. Temporaries inside a function
// use LibGitHandle so that an early return or an exception frees them; values
// that several copies share hold a LibGitObject (LibGitObject.h).
template <class T>
struct LibGitDeleter;

#define VANTRY_LIBGIT_DELETER(type, freeFunction)                          \
  template <>                                                              \
  struct LibGitDeleter<type> {                                             \
    void operator()(type* handle) const noexcept { freeFunction(handle); } \
  };

VANTRY_LIBGIT_DELETER(git_repository, git_repository_free)
VANTRY_LIBGIT_DELETER(git_object, git_object_free)
VANTRY_LIBGIT_DELETER(git_commit, git_commit_free)
VANTRY_LIBGIT_DELETER(git_commit_graph, git_commit_graph_free)
VANTRY_LIBGIT_DELETER(git_annotated_commit, git_annotated_commit_free)
VANTRY_LIBGIT_DELETER(git_tree, git_tree_free)
VANTRY_LIBGIT_DELETER(git_tree_entry, git_tree_entry_free)
VANTRY_LIBGIT_DELETER(git_treebuilder, git_treebuilder_free)
VANTRY_LIBGIT_DELETER(git_blob, git_blob_free)
VANTRY_LIBGIT_DELETER(git_tag, git_tag_free)
VANTRY_LIBGIT_DELETER(git_reference, git_reference_free)
VANTRY_LIBGIT_DELETER(git_reference_iterator, git_reference_iterator_free)
VANTRY_LIBGIT_DELETER(git_branch_iterator, git_branch_iterator_free)
VANTRY_LIBGIT_DELETER(git_reflog, git_reflog_free)
VANTRY_LIBGIT_DELETER(git_index, git_index_free)
VANTRY_LIBGIT_DELETER(git_index_conflict_iterator, git_index_conflict_iterator_free)
VANTRY_LIBGIT_DELETER(git_config, git_config_free)
VANTRY_LIBGIT_DELETER(git_diff, git_diff_free)
VANTRY_LIBGIT_DELETER(git_patch, git_patch_free)
VANTRY_LIBGIT_DELETER(git_rebase, git_rebase_free)
VANTRY_LIBGIT_DELETER(git_remote, git_remote_free)
VANTRY_LIBGIT_DELETER(git_revwalk, git_revwalk_free)
VANTRY_LIBGIT_DELETER(git_submodule, git_submodule_free)
VANTRY_LIBGIT_DELETER(git_signature, git_signature_free)
VANTRY_LIBGIT_DELETER(git_status_list, git_status_list_free)
VANTRY_LIBGIT_DELETER(git_diff_stats, git_diff_stats_free)
VANTRY_LIBGIT_DELETER(git_odb, git_odb_free)
VANTRY_LIBGIT_DELETER(git_odb_object, git_odb_object_free)
VANTRY_LIBGIT_DELETER(git_describe_result, git_describe_result_free)

#undef VANTRY_LIBGIT_DELETER

// A backend frees itself; once an object database has taken it, the
// database does.
template <>
struct LibGitDeleter<git_odb_backend> {
  void operator()(git_odb_backend* backend) const noexcept { backend->free(backend); }
};

// libgit2 fills a file merge's result into a record of the caller's: the
// record is allocated here (makeMergeFileResult), its contents by libgit2.
template <>
struct LibGitDeleter<git_merge_file_result> {
  void operator()(git_merge_file_result* result) const noexcept {
    git_merge_file_result_free(result);
    delete result;
  }
};

template <class T>
using LibGitHandle = std::unique_ptr<T, LibGitDeleter<T>>;

// An empty merge result for git_merge_file and git_merge_file_from_index.
inline LibGitHandle<git_merge_file_result> makeMergeFileResult() {
  return LibGitHandle<git_merge_file_result>(new git_merge_file_result{});
}

// The one way to hand libgit2 an out-parameter: `git_commit_lookup(out(commit),
// repo, &oid)`. Whatever libgit2 wrote is adopted by `owner` when the full
// expression ends, on success and failure alike, so nothing is ever freed by
// hand. A handle `owner` held before is freed then.
//
// Until that full expression ends `owner` is still empty: keep the call in a
// statement of its own (`const int status = git_...(out(h), ...);`) and test
// `owner` in the next one, never in the same condition.
template <class T>
class OutHandle {
 public:
  explicit OutHandle(LibGitHandle<T>& owner) : m_owner(owner) {}
  ~OutHandle() { m_owner.reset(m_raw); }
  OutHandle(const OutHandle&) = delete;
  OutHandle& operator=(const OutHandle&) = delete;

  operator T**() { return &m_raw; }

 private:
  LibGitHandle<T>& m_owner;
  T* m_raw = nullptr;
};

template <class T>
OutHandle<T> out(LibGitHandle<T>& owner) {
  return OutHandle<T>(owner);
}

// libgit2's growable buffer, disposed (git_buf_dispose) when it goes.
class LibGitBuffer {
 public:
  LibGitBuffer() = default;
  ~LibGitBuffer() { git_buf_dispose(&m_buffer); }
  LibGitBuffer(const LibGitBuffer&) = delete;
  LibGitBuffer& operator=(const LibGitBuffer&) = delete;

  git_buf* get() { return &m_buffer; }
  const char* data() const { return m_buffer.ptr; }
  size_t size() const { return m_buffer.size; }
  bool isEmpty() const { return m_buffer.ptr == nullptr; }

 private:
  git_buf m_buffer = GIT_BUF_INIT;
};

}  // namespace vantry
