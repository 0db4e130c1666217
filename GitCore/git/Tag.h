#pragma once

#include "GitCore/git/AnnotatedTag.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vantry {

class Reference;
class Repository;

// A tag: lightweight (a reference straight to a commit, kept as its name and
// that commit) or annotated (a reference to a tag object).
//
// Lightweight tags are equal when name and commit are; annotated tags when
// their tag objects' names are; the two kinds never. Hashing reads only what
// equality compares.
class Tag final : public GitObjectProtocol {
 public:
  static Tag lightweight(QString name, Commit commit);
  static Tag annotated(std::shared_ptr<AnnotatedTag> tag);

  // The tag of a tag reference; none when it leads neither to a commit nor
  // to a tag object. Throws LibGitError when the target cannot be looked up.
  // Takes the lock (recursively).
  static std::optional<Tag> make(const Reference& reference);

  QString name() const override;
  std::shared_ptr<Repository> repository() const override;
  std::optional<Commit> peeledCommit() const override { return commit(); }

  bool isAnnotated() const { return std::holds_alternative<std::shared_ptr<AnnotatedTag>>(m_value); }
  // Null for a lightweight tag.
  std::shared_ptr<AnnotatedTag> annotatedTag() const;

  // The name reference lists show; the same as name().
  QString shortName() const { return name(); }
  // "refs/tags/" and the name.
  QString referenceName() const { return QStringLiteral("refs/tags/") + name(); }
  // The stored commit of a lightweight tag; an annotated tag's object peeled
  // under the lock, which throws for a tag of a tree or a blob.
  std::optional<Commit> commit() const;

  friend bool operator==(const Tag& a, const Tag& b);
  friend size_t qHash(const Tag& tag, size_t seed);

 private:
  struct Lightweight {
    QString name;
    Commit commit;
  };
  explicit Tag(std::variant<Lightweight, std::shared_ptr<AnnotatedTag>> value) : m_value(std::move(value)) {}

  std::variant<Lightweight, std::shared_ptr<AnnotatedTag>> m_value;
};

size_t qHash(const Tag& tag, size_t seed = 0);

}  // namespace vantry
