#pragma once

#include <QWidget>

namespace vantry {

// The content of the tip that teaches comparing two commits: a title with
// the split symbol, then how to do it.
class CompareTwoCommitsTipView : public QWidget {
 public:
  static constexpr int kWidth = 200;

  explicit CompareTwoCommitsTipView(QWidget* parent = nullptr);

  static QString title();
  static QString message();
};

}  // namespace vantry
