/*
 * Wraps a libgit2 tag object and its repository: the name is read straight from the tag, while
 * peeling passes both on to the shared peelToCommit.
 */
#include "GitCore/git/AnnotatedTag.h"

#include "GitCore/git/Repository.h"

namespace vantry {

AnnotatedTag::AnnotatedTag(LibGitHandle<git_tag> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString AnnotatedTag::name() const { return QString::fromUtf8(git_tag_name(m_libgitObject.object())); }

std::optional<Commit> AnnotatedTag::peeledCommit() const {
  return peelToCommit(m_repository, reinterpret_cast<const git_object*>(m_libgitObject.object()));
}

}  // namespace vantry
