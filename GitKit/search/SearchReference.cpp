/*
 * Names, compares and hashes a branch or a tag; the hash of a branch takes in its kind and name
 * alone, as equality does.
 */
#include "GitKit/search/SearchReference.h"

#include <QtGlobal>

namespace vantry {

QString SearchReference::name() const {
  if (const Branch* branch = this->branch()) return branch->name();
  return std::get<Tag>(m_value).name();
}

bool operator==(const SearchReference& a, const SearchReference& b) {
  // Past this check both hold the same kind, so b.branch() is not null where a.branch() is not.
  if (a.m_value.index() != b.m_value.index()) return false;
  if (const Branch* branch = a.branch()) return branch->name() == b.branch()->name();
  return *a.tag() == *b.tag();
}

size_t qHash(const SearchReference& reference, size_t seed) {
  const size_t kind = reference.m_value.index();
  if (const Branch* branch = reference.branch()) return qHashMulti(seed, kind, branch->name());
  return qHashMulti(seed, kind, qHash(*reference.tag(), seed));
}

}  // namespace vantry
