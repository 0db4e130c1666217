#pragma once

#include "GitCore/git/Changeset.h"

#include <optional>

class QWidget;

namespace vantry {

// The owner of the rows a history list shows above its commits (the
// work-tree row of a repository window, the local-changes row of a file
// history). Rows are table rows; main thread.
class CommitListHeaderDelegate {
 public:
  virtual ~CommitListHeaderDelegate() = default;

  virtual int numberOfHeaderRows() const = 0;
  // In pixels; none leaves the list's own row height.
  virtual std::optional<double> heightOfHeaderRow(int row) const = 0;
  // The list takes the view into its table; none leaves the row empty.
  virtual QWidget* viewForHeaderRow(int row) = 0;
  // Asked for every row, header or not: none for rows it does not own.
  virtual std::optional<Changeset> changesetForHeaderRow(int row) const = 0;
};

}  // namespace vantry
