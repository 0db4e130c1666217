#pragma once

#include <QString>

#include <optional>

namespace vantry {

class Changeset;

// The kind of changeset a diff belongs to.
enum class DiffContext : int { workspace, stash, commit, stashBuilder };

inline QString rawValue(DiffContext context) {
  switch (context) {
    case DiffContext::workspace:
      return QStringLiteral("workspace");
    case DiffContext::stash:
      return QStringLiteral("stash");
    case DiffContext::commit:
      return QStringLiteral("commit");
    case DiffContext::stashBuilder:
      return QStringLiteral("stashBuilder");
  }
  return QString();
}

// Exact texts only.
inline std::optional<DiffContext> diffContextFromRawValue(const QString& text) {
  for (DiffContext context :
       {DiffContext::workspace, DiffContext::stash, DiffContext::commit, DiffContext::stashBuilder}) {
    if (text == rawValue(context)) return context;
  }
  return std::nullopt;
}

// Commit for a commit, stash for a stash, workspace for the working-copy
// kinds.
DiffContext diffContext(const Changeset& changeset);

// The one rule by which a context counts as a stash.
inline bool isStash(DiffContext context) {
  return context == DiffContext::stash || context == DiffContext::stashBuilder;
}

}  // namespace vantry
