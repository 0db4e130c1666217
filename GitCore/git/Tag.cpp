/*
 * Turns tag references into Tag values, then compares, hashes and sorts them. Tag::make() looks up
 * the object a reference leads to and chooses the kind of tag by its type. Repository::tags()
 * feeds it the references of one iterator and passes the result to sortedByName(). repository()
 * and commit() branch on the alternative held in m_value and ask the object inside.
 */
#include "GitCore/git/Tag.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace vantry {

namespace {

const QString& tagPrefix() {
  static const QString prefix = QStringLiteral("refs/tags/");
  return prefix;
}

}  // namespace

Tag Tag::lightweight(QString name, Commit commit) {
  return Tag(std::move(name), Lightweight{std::move(commit)});
}

Tag Tag::lightweight(QString name, Tree tree) { return Tag(std::move(name), Lightweight{std::move(tree)}); }

// The pointer must not be null: repository(), commit(), comparison and hashing dereference it
// unchecked.
Tag Tag::annotated(QString name, std::shared_ptr<AnnotatedTag> tag) {
  return Tag(std::move(name), Annotated{std::move(tag)});
}

std::optional<Tag> Tag::make(const Reference& reference) {
  const std::shared_ptr<Repository> repository = reference.repository();
  return repository->withLock([&]() -> std::optional<Tag> {
    const OID target = reference.oid();
    LibGitHandle<git_object> object;
    // GIT_OBJECT_ANY accepts whatever type is found, since that type decides the kind of tag in
    // the switch below.
    LibGitError::check(git_object_lookup(out(object), repository->handle(), target.get(), GIT_OBJECT_ANY));
    if (!object) return std::nullopt;
    QString name = reference.name();
    // Only a leading prefix is cut, so "refs/tags/release/2" becomes "release/2" and keeps its
    // inner slash.
    if (name.startsWith(tagPrefix())) name.remove(0, tagPrefix().size());
    // In each matching case release() hands the object to a typed handle, which becomes its one
    // owner; the type just tested makes the cast valid.
    switch (git_object_type(object.get())) {
      case GIT_OBJECT_COMMIT:
        return lightweight(
            std::move(name),
            Commit(LibGitHandle<git_commit>(reinterpret_cast<git_commit*>(object.release())), repository));
      case GIT_OBJECT_TREE:
        return lightweight(
            std::move(name),
            Tree(LibGitHandle<git_tree>(reinterpret_cast<git_tree*>(object.release())), repository));
      case GIT_OBJECT_TAG:
        return annotated(
            std::move(name),
            std::make_shared<AnnotatedTag>(
                LibGitHandle<git_tag>(reinterpret_cast<git_tag*>(object.release())), repository));
      // A tag placed directly on a blob ends here, and the handle still owning the object frees
      // it.
      default:
        return std::nullopt;
    }
  });
}

QString Tag::name() const { return m_name; }

// A Tag stores no repository of its own; the answer comes from its target or tag object.
std::shared_ptr<Repository> Tag::repository() const {
  if (const auto* tag = std::get_if<Lightweight>(&m_value))
    return std::visit([](const auto& target) { return target.repository(); }, tag->target);
  return std::get<Annotated>(m_value).tag->repository();
}

std::shared_ptr<AnnotatedTag> Tag::annotatedTag() const {
  if (const auto* tag = std::get_if<Annotated>(&m_value)) return tag->tag;
  return nullptr;
}

std::optional<Commit> Tag::commit() const {
  if (const auto* tag = std::get_if<Lightweight>(&m_value))
    return std::visit([](const auto& target) { return target.peeledCommit(); }, tag->target);
  return std::get<Annotated>(m_value).tag->peeledCommit();
}

bool operator==(const Tag& a, const Tag& b) {
  if (a.m_name != b.m_name) return false;
  const auto* lightA = std::get_if<Tag::Lightweight>(&a.m_value);
  const auto* lightB = std::get_if<Tag::Lightweight>(&b.m_value);
  // The variants are equal only when they hold the same type, so a commit never equals a tree.
  if (lightA && lightB) return lightA->target == lightB->target;
  if (lightA || lightB) return false;
  // Both tags are annotated by now, so std::get cannot throw. The tag objects are compared, not
  // the pointers, so tags loaded separately can be equal.
  return *std::get<Tag::Annotated>(a.m_value).tag == *std::get<Tag::Annotated>(b.m_value).tag;
}

size_t qHash(const Tag& tag, size_t seed) {
  // The 0 or 1 mixed into the hash sets a lightweight tag apart from an annotated one of the same
  // name.
  if (const auto* light = std::get_if<Tag::Lightweight>(&tag.m_value)) {
    const OID target = std::visit([](const auto& object) { return object.oid(); }, light->target);
    return qHashMulti(seed, 0, tag.m_name, target.rawValue());
  }
  return qHashMulti(seed, 1, tag.m_name, std::get<Tag::Annotated>(tag.m_value).tag->name());
}

// --- Repository: tags -------------------------------------------------------

QStringList Repository::unlockedTagNames() const {
  // The names come without "refs/tags/" and in libgit2's order, whereas tags() sorts.
  QStringList names;
  git_strarray list{nullptr, 0};
  if (!LibGitError::succeeded(git_tag_list(&list, handle()))) return names;
  for (size_t i = 0; i < list.count; ++i) {
    if (list.strings[i]) names.append(QString::fromUtf8(list.strings[i]));
  }
  // Frees the strings libgit2 allocated; the names were copied out of them above.
  git_strarray_dispose(&list);
  return names;
}

QStringList Repository::tagNames() const {
  return withLock([this] { return unlockedTagNames(); });
}

QList<Tag> Repository::tags() const {
  // One pass of one iterator under the lock: listing the names and looking
  // each up would read every loose reference file again per name.
  QList<Tag> tags;
  withLock([&] {
    LibGitHandle<git_reference_iterator> iterator;
    const int status = git_reference_iterator_glob_new(out(iterator), handle(), "refs/tags/*");
    if (!LibGitError::succeeded(status) || !iterator) return;
    const std::shared_ptr<Repository> self = repository();
    for (;;) {
      LibGitHandle<git_reference> reference;
      const int next = git_reference_next(out(reference), iterator.get());
      // The regular end is also a nonzero code, so it has to be tested before the check for
      // failures.
      if (next == GIT_ITEROVER) break;
      // A reference that cannot be read ends the listing with what it read.
      if (!LibGitError::succeeded(next)) break;
      // A tag that cannot be converted (logged) is left out.
      if (std::optional<Tag> tag =
              tryLibGit([&] { return Tag::make(Reference(std::move(reference), self)); }))
        tags.append(std::move(*tag));
    }
    git_error_clear();  // the iterator's end is no failure
  });
  // Sorting needs no lock, as it reads only the names stored in the tags.
  return Tag::sortedByName(tags);
}

QList<Tag> Tag::sortedByName(const QList<Tag>& tags) {
  // Each name is lowered once.
  std::vector<std::tuple<QString, QString, qsizetype>> order;
  order.reserve(size_t(tags.size()));
  for (qsizetype i = 0; i < tags.size(); ++i) {
    QString name = tags[i].name();
    // std::move only casts here; the name is emptied when the tuple is built, after toLower() has
    // made its copy.
    order.emplace_back(name.toLower(), std::move(name), i);
  }
  // Tuples compare from left to right: "v1", "V1", "a" become "a", "V1", "v1", since "V" comes
  // before "v" in the second field. The index settles equal names and keeps their given order.
  std::sort(order.begin(), order.end());
  QList<Tag> sorted;
  sorted.reserve(tags.size());
  for (const auto& entry : order) sorted.append(tags[std::get<2>(entry)]);
  return sorted;
}

}  // namespace vantry
