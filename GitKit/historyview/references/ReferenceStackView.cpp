/*
 * Keeps a row of chip widgets and decides which of them show. Adding, clearing, resizing and a
 * change of gravity all end in layoutChips, which asks fit how many chips have room, hides the
 * others, names them in the overflow chip's tooltip and places the rest. The widgets' hidden flags
 * are the only record of that outcome, and the query methods read them back.
 */
#include "GitKit/historyview/references/ReferenceStackView.h"

#include "GitKit/historyview/references/ReferenceChip.h"

#include <QResizeEvent>

#include <algorithm>

namespace vantry {

namespace {

// The chips sit one point below the top edge.
constexpr int kTopInset = 1;

// Puts a gap before each chip but the first: widths 30, 40 and 50 with a count of 2 give 30 + 3 +
// 40 = 73.
int rowWidth(const QList<int>& widths, int count) {
  int width = 0;
  for (int k = 0; k < count; ++k) width += widths[k] + (k > 0 ? ReferenceStackView::kSpacing : 0);
  return width;
}

}  // namespace

// Starts with the largest count and drops one chip from the end at a time. With chips of 30, 40
// and 50, an overflow chip of 25 and 110 available, three chips need 126; two need 73 + 3 + 25 =
// 101, so the result is two and the overflow chip.
ReferenceStackView::Fit ReferenceStackView::fit(const QList<int>& chipWidths, int overflowWidth,
                                                int availableWidth) {
  const int total = int(chipWidths.size());
  const int eligible = std::min(total, kMostShownChips);
  for (int count = eligible; count >= 0; --count) {
    const bool overflow = count < total;
    int width = rowWidth(chipWidths, count);
    if (overflow) width += (count > 0 ? kSpacing : 0) + overflowWidth;
    // A count of 0 is accepted at whatever width, so a row too narrow for the overflow chip still
    // gets a result.
    if (width <= availableWidth || count == 0) return {count, overflow};
  }
  return {0, total > 0};
}

ReferenceStackView::ReferenceStackView(QWidget* parent)
    : QWidget(parent),
      // Without a colour of its own the chip is grey in either appearance.
      m_overflowChip(new ReferenceChip(QStringLiteral("\u2026"), QColor(), QFont::Normal, this)) {
  m_overflowChip->hide();
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ReferenceStackView::setGravity(Gravity gravity) {
  m_gravity = gravity;
  layoutChips();
}

void ReferenceStackView::addReference(const QString& title, const QColor& color,
                                      const std::optional<QString>& toolTip, QFont::Weight weight) {
  auto* chip = new ReferenceChip(title, color, weight, this);
  if (toolTip) chip->setToolTip(*toolTip);
  // A chip added to a row that is already highlighted must match the others.
  chip->setHighlighted(m_highlighted);
  m_chips.append(chip);
  updateGeometry();
  layoutChips();
}

// The overflow chip is not in m_chips and survives; with no chips left, layoutChips hides it and
// empties its tooltip.
void ReferenceStackView::removeAllReferences() {
  qDeleteAll(m_chips);
  m_chips.clear();
  updateGeometry();
  layoutChips();
}

// isHidden() tells what layoutChips chose, while isVisible() would also be false for placed chips
// as long as the stack itself is not on screen.
bool ReferenceStackView::hasVisibleReferences() const {
  return showsOverflow() ||
         std::ranges::any_of(m_chips, [](const ReferenceChip* c) { return !c->isHidden(); });
}

QStringList ReferenceStackView::visibleTitles() const {
  QStringList titles;
  for (const ReferenceChip* chip : m_chips)
    if (!chip->isHidden()) titles.append(chip->title());
  return titles;
}

bool ReferenceStackView::showsOverflow() const { return !m_overflowChip->isHidden(); }

QString ReferenceStackView::overflowToolTip() const { return m_overflowChip->toolTip(); }

void ReferenceStackView::setHighlighted(bool highlighted) {
  m_highlighted = highlighted;
  for (ReferenceChip* chip : m_chips) chip->setHighlighted(highlighted);
  m_overflowChip->setHighlighted(highlighted);
}

QSize ReferenceStackView::sizeHint() const {
  QList<int> widths;
  int height = m_overflowChip->sizeHint().height();
  for (const ReferenceChip* chip : m_chips) {
    widths.append(chip->sizeHint().width());
    height = std::max(height, chip->sizeHint().height());
  }
  // The width has room for all the chips and none for an overflow chip. The height starts from the
  // overflow chip's, so an empty stack keeps the height of a row.
  return {rowWidth(widths, int(widths.size())), height + kTopInset};
}

QSize ReferenceStackView::minimumSizeHint() const {
  // A stack with chips may shrink to the overflow chip alone, whose tooltip then names them all.
  return {m_chips.isEmpty() ? 0 : m_overflowChip->sizeHint().width(), sizeHint().height()};
}

void ReferenceStackView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChips();
}

void ReferenceStackView::layoutChips() {
  QList<int> widths;
  for (const ReferenceChip* chip : m_chips) widths.append(chip->sizeHint().width());
  const int overflowWidth = m_overflowChip->sizeHint().width();
  const Fit placed = fit(widths, overflowWidth, width());

  QList<ReferenceChip*> row;
  QStringList detached;
  for (int k = 0; k < m_chips.size(); ++k) {
    const bool shown = k < placed.shownCount;
    m_chips[k]->setVisible(shown);
    if (shown)
      row.append(m_chips[k]);
    else
      detached.append(m_chips[k]->title());
  }
  m_overflowChip->setVisible(placed.showsOverflow);
  m_overflowChip->setToolTip(detached.join(QLatin1Char('\n')));
  if (placed.showsOverflow) row.append(m_overflowChip);

  QList<int> rowWidths;
  for (const ReferenceChip* chip : row) rowWidths.append(chip->sizeHint().width());
  // Trailing gravity starts after the space left over. The floor of 0 keeps the start of the row
  // in view when even the overflow chip is wider than the stack.
  int x = m_gravity == Gravity::leading ? 0 : std::max(0, width() - rowWidth(rowWidths, int(row.size())));
  for (ReferenceChip* chip : row) {
    const QSize size = chip->sizeHint();
    chip->setGeometry(x, kTopInset, size.width(), size.height());
    x += size.width() + kSpacing;
  }
}

}  // namespace vantry
