#pragma once

#include "GitKit/difftext/TextBlockDecoratorView.h"

class QLabel;

namespace vantry {

// The one-line message of a status block (a renamed file, a mode change, an
// untracked, unreadable or binary file) as a label in the block's place,
// 66 points in from the leading edge, over the text without covering it.
// The block chooses the words and their faces. Main thread.
class SimpleDiffStatusBlockView : public TextBlockDecoratorView {
  Q_OBJECT

 public:
  static constexpr int kLabelIndent = 66;

  SimpleDiffStatusBlockView();

  // Shows the block's message: empty for a block that is no status block.
  void setBlock(std::shared_ptr<platform::TextBlock> block) override;

  QLabel* label() const { return m_label; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The secondary label colour of the appearance now.
  void applyLabelColour();

  QLabel* m_label;
};

}  // namespace vantry
