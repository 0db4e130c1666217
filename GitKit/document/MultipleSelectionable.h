#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vantry {

// Content that can tell its tab view controller to show the placeholder
// while several things are selected. Adopted by QObjects, as Emptyable.
class MultipleSelectionable {
 public:
  virtual ~MultipleSelectionable() = default;

  virtual bool isShowingMultipleSelection() const = 0;
  // What the placeholder says instead of "Multiple Changes Selected";
  // none: that.
  virtual std::optional<QString> multipleSelectionMessage() const = 0;
  // Shown under the message during a multiple selection; none: nothing.
  // The placeholder takes it as a child while it shows it.
  virtual QWidget* multipleSelectionView() const = 0;
};

}  // namespace vantry
