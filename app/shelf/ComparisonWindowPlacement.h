#pragma once

#include <QString>

class QWidget;

namespace vantry::app {

// Where comparison windows open, which the merge windows started from them
// share: the frame the last comparison window closed with, and the frontmost
// comparison window that a new window cascades from. A comparison window
// takes part by marking itself. Main thread only.
class ComparisonWindowPlacement {
 public:
  static inline const QString kFrameKey = QStringLiteral("FileDiffWindowFrame");
  static constexpr int kCascadeOffset = 22;  // px, right and down from the frontmost comparison

  static void markAsComparisonWindow(QWidget& window);
  // The frontmost visible comparison window other than `window`, if any.
  static QWidget* frontmostOther(const QWidget* window);
  // Offsets `window` from the frontmost visible comparison window.
  static void cascade(QWidget& window);
};

}  // namespace vantry::app
