/*
 * Implements a read-only text view that takes the place of the diff text view in tests of
 * decorators, and builds the texts and deltas to fill it. Its answers come from the real layout
 * unless a test overrides them through the public members.
 */
#include "tests/GitKit/DecoratedTextFixture.h"

#include "GitKit/difftext/FooterAttribute.h"
#include "UtilityKit/TextViewRanges.h"
#include "tests/GitKit/DiffTextFixture.h"

namespace vantry::test {

using platform::TextRange;

DecoratedTestView::DecoratedTestView() { setEditable(false); }

QRectF DecoratedTestView::blockBounds(qsizetype location) const {
  // An empty rectangle tells the caller that the block has no place yet.
  if (unplaced.contains(location)) return {};
  const qsizetype paragraph = paragraphs().paragraphAt(location);
  lineFragmentRect(location);  // lays the paragraph out, settling its height
  return QRectF(0, heights().top(paragraph), textContainerWidth(), heights().height(paragraph));
}

TextRange DecoratedTestView::preparedCharacterRange() const {
  if (prepared) return *prepared;
  return visibleCharacterRange(*this);
}

void DecoratedTestView::scrollContentsBy(int dx, int dy) {
  TextView::scrollContentsBy(dx, dy);
  // Follows the base class call, so the decorators see the position after the scroll.
  for (TextBlockDecoratable* decorator : decorators) decorator->updatePreparedRect();
}

platform::AttributedString diffTextOf(const std::vector<DeltaRichText>& texts) {
  platform::AttributedString result;
  for (const DeltaRichText& text : texts) {
    // The separator precedes a text only once there is content, so three non-empty texts get two
    // separators and none at either end.
    if (!result.isEmpty()) result.append(footerString());
    result.append(textOf(text));
  }
  return result;
}

std::vector<Delta> modifiedFiles(int count, int lines) {
  QByteArray oldText;
  QByteArray newText;
  for (int line = 0; line < lines; ++line) {
    oldText += "an old line of text that the change replaces " + QByteArray::number(line) + '\n';
    newText += "a new line of text that replaced the old one " + QByteArray::number(line) + '\n';
  }
  std::vector<Delta> deltas;
  for (int file = 0; file < count; ++file)
    deltas.push_back(bufferDelta(oldText, newText, QStringLiteral("dir/file%1.txt").arg(file)));
  return deltas;
}

}  // namespace vantry::test
