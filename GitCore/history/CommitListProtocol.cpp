#include "GitCore/history/CommitListProtocol.h"

#include "GitCore/git/Repository.h"

namespace vantry {

std::optional<Commit> CommitListProtocol::commit(int index) {
  if (index >= count()) return std::nullopt;
  const std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return std::nullopt;
  // The row's own commit, which the list reads without the lock: taking it
  // would make the main thread wait for whatever long read holds it.
  return item(index)->commit();
}

std::optional<OID> CommitListProtocol::oid(int index) {
  if (index >= count()) return std::nullopt;
  return item(index)->oid();
}

std::optional<int> CommitListProtocol::firstIndex(const std::function<bool(const Commit&)>& predicate) {
  for (int index = 0; index < count(); ++index) {
    const std::optional<Commit> found = commit(index);
    if (found && predicate(*found)) return index;
  }
  return std::nullopt;
}

std::shared_ptr<CommitRowItem> CommitListProtocol::first(
    const std::function<bool(const CommitRowItem&)>& predicate) {
  for (int index = 0; index < count(); ++index) {
    std::shared_ptr<CommitRowItem> row = item(index);
    if (predicate(*row)) return row;
  }
  return nullptr;
}

}  // namespace vantry
