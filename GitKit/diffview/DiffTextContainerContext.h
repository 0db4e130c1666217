#pragma once

#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/DiffContext.h"
#include "platform/Published.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace vantry {

// What the diff text container learns about the diff it shows: which kind
// of diff, the diffs as they arrive, and the paths the user picked for that
// kind. Either stream may be absent when the context has no source. Values
// may arrive on any thread.
class DiffTextContainerContext {
 public:
  virtual ~DiffTextContainerContext() = default;

  virtual DiffContext diffContext() const = 0;
  virtual std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>> diffResultPublisher()
      const = 0;
  virtual std::optional<platform::Publisher<QStringList>> selectedPathsPublisher() const = 0;
};

// The repository window's file selection, as far as the container needs
// it: the picked paths of one kind of diff, and the way back to all files.
// Main thread.
class DiffFileSelection {
 public:
  virtual ~DiffFileSelection() = default;

  // None when nothing was ever picked for `context`.
  virtual std::optional<QStringList> selectedRelativePaths(DiffContext context) const = 0;
  // Empties the picked paths of `context` only; other kinds keep theirs.
  virtual void clearSelectedRelativePaths(DiffContext context) = 0;
};

}  // namespace vantry
