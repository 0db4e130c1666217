#pragma once

#include "GitCore/git/AnnotatedTag.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/Tree.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vantry {

class Reference;
class Repository;

// A tag: lightweight (a reference straight to a commit or a tree, kept as
// its name and that object) or annotated (a reference to a tag object).
// Either is named after its reference, whatever name a tag object carries
// inside, as git lists them.
//
// Lightweight tags are equal when name and target are; annotated tags when
// their names and their tag objects' names are; the two kinds never. Hashing
// reads only what equality compares.
class Tag final : public GitObjectProtocol {
 public:
  static Tag lightweight(QString name, Commit commit);
  static Tag lightweight(QString name, Tree tree);
  static Tag annotated(QString name, std::shared_ptr<AnnotatedTag> tag);

  // The tag of a tag reference; none when it leads to none of a commit, a
  // tree or a tag object. Throws LibGitError when the target cannot be
  // looked up. Takes the lock (recursively).
  static std::optional<Tag> make(const Reference& reference);
  // The one order tags are listed in: by lower-cased name, then by name, so
  // that it is the same however libgit2 lists them.
  static QList<Tag> sortedByName(const QList<Tag>& tags);

  // The reference's name without "refs/tags/".
  QString name() const override;
  std::shared_ptr<Repository> repository() const override;
  std::optional<Commit> peeledCommit() const override { return commit(); }

  bool isAnnotated() const { return std::holds_alternative<Annotated>(m_value); }
  // Null for a lightweight tag.
  std::shared_ptr<AnnotatedTag> annotatedTag() const;

  // The name reference lists show; the same as name().
  QString shortName() const { return m_name; }
  // "refs/tags/" and the name.
  QString referenceName() const { return QStringLiteral("refs/tags/") + m_name; }
  // The stored commit of a lightweight tag; a tree or an annotated tag's
  // object peeled under the lock, which throws for a tag that leads to a
  // tree or a blob.
  std::optional<Commit> commit() const;

  friend bool operator==(const Tag& a, const Tag& b);
  friend size_t qHash(const Tag& tag, size_t seed);

 private:
  struct Lightweight {
    std::variant<Commit, Tree> target;
  };
  struct Annotated {
    std::shared_ptr<AnnotatedTag> tag;
  };
  Tag(QString name, std::variant<Lightweight, Annotated> value)
      : m_name(std::move(name)), m_value(std::move(value)) {}

  QString m_name;
  std::variant<Lightweight, Annotated> m_value;
};

size_t qHash(const Tag& tag, size_t seed = 0);

}  // namespace vantry
