#pragma once

#include "GitCore/git/Branch.h"
#include "GitCore/git/Tag.h"

#include <QString>

#include <variant>

namespace vantry {

// The branch or tag that a reference row of the results menu and a
// reference token stand for. Two branches are the same reference when their
// names are (repository and remote flag are not compared); two tags when the
// tags are equal; a branch is never a tag.
class SearchReference {
 public:
  using Value = std::variant<Branch, Tag>;

  SearchReference(Branch branch) : m_value(std::move(branch)) {}
  SearchReference(Tag tag) : m_value(std::move(tag)) {}

  const Value& value() const { return m_value; }
  const Branch* branch() const { return std::get_if<Branch>(&m_value); }
  const Tag* tag() const { return std::get_if<Tag>(&m_value); }
  // The branch's name (with its remote for a remote-tracking branch) or the
  // tag's name: what a history restricted to the reference starts from.
  QString name() const;

  friend bool operator==(const SearchReference& a, const SearchReference& b);
  friend size_t qHash(const SearchReference& reference, size_t seed);

 private:
  Value m_value;
};

size_t qHash(const SearchReference& reference, size_t seed = 0);

}  // namespace vantry
