#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DecoratedTextView.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "platform/ui/text/TextView.h"

#include <QSet>

#include <optional>
#include <vector>

namespace vantry::test {

// A plain text view in the role of the diff text view: block bounds are the
// rows of the block's paragraph across the whole width, the prepared range
// is what is in sight unless a test sets one, and scrolling drives the
// decorators as the diff text view does before it prepares new content.
class DecoratedTestView : public platform::ui::TextView, public DecoratedTextView {
 public:
  DecoratedTestView();

  platform::ui::TextView& textView() override { return *this; }
  const platform::ui::TextView& textView() const override { return *this; }
  QRectF blockBounds(qsizetype location) const override;
  platform::TextRange preparedCharacterRange() const override;
  void setNeedsLayout() override { ++needsLayoutCount; }
  DiffTextSelectionMode selectionMode() const override { return mode.value(); }
  platform::Publisher<DiffTextSelectionMode> selectionModePublisher() const override {
    return mode.publisher();
  }
  std::optional<DiffContext> diffContext() const override { return context; }
  UntruncationController* untruncationController() const override { return controller; }

  // Set by tests.
  std::optional<platform::TextRange> prepared;  // none: the characters in sight
  QSet<qsizetype> unplaced;                     // block locations without bounds
  platform::Published<DiffTextSelectionMode> mode{DiffTextSelectionMode::none};
  std::optional<DiffContext> context;
  UntruncationController* controller = nullptr;
  std::vector<TextBlockDecoratable*> decorators;
  int needsLayoutCount = 0;

 protected:
  void scrollContentsBy(int dx, int dy) override;
};

// The diff text of `deltas`: their built texts with one separator between
// two of them, as the repository window's storage holds it.
platform::AttributedString diffTextOf(const std::vector<DeltaRichText>& texts);

// `count` modified files "dir/file<N>.txt" of `lines` changed lines each.
std::vector<Delta> modifiedFiles(int count, int lines);

}  // namespace vantry::test
