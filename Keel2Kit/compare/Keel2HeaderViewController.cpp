/*
 * Keeps a header row of fixed height aligned with the panes: the left heading host ends at the
 * left inner edge, the right one starts at the right inner edge, and the swap button is centred
 * between them. alignWithPanes stores the edges, so a resize can lay the row out again without a
 * new call.
 */
#include "Keel2Kit/compare/Keel2HeaderViewController.h"

#include "Keel2Kit/model/PaneIndex.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace vantry {

namespace {
constexpr int kHeight = 28;
constexpr int kMargin = 6;

QHBoxLayout* makeRow(QWidget* host) {
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(kMargin, 0, kMargin, 0);
  // Widgets added after this stretch are pushed to the trailing end; those inserted before it
  // gather at the leading end.
  row->addStretch(1);
  return row;
}
}  // namespace

Keel2HeaderViewController::Keel2HeaderViewController(QWidget* parent) : QWidget(parent) {
  // The middle stack lies above the headings.
  for (const MergePane pane : {MergePane::left, MergePane::right, MergePane::middle})
    m_hosts[pane] = new QWidget(this);
  m_swap = new QWidget(this);
  m_headings[Side::left] = makeRow(m_hosts[MergePane::left]);
  m_headings[Side::right] = makeRow(m_hosts[MergePane::right]);
  m_swapButton = new QToolButton(m_swap);
  // Raised only while the pointer is over it.
  m_swapButton->setAutoRaise(true);
  m_swapButton->setIcon(platform::ui::Icons::icon(QStringLiteral("arrow.left.arrow.right")));
  // A picture alone names nothing to a screen reader.
  m_swapButton->setAccessibleName(platform::ui::L("compare.swap-sides", "Swap the left and right sides"));
  auto* swapRow = new QHBoxLayout(m_swap);
  swapRow->setContentsMargins(0, 0, 0, 0);
  swapRow->addWidget(m_swapButton);
  middleStack()->hide();
  setFixedHeight(kHeight);
}

void Keel2HeaderViewController::alignWithPanes(const SideArray<int>& innerEdges) {
  m_innerEdges = innerEdges;
  layOut();
}

QRect Keel2HeaderViewController::headingGeometry(Side side) const {
  return m_hosts[mergePane(side)]->geometry();
}

void Keel2HeaderViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void Keel2HeaderViewController::layOut() {
  const int h = height();
  const int leftEnd = std::clamp(m_innerEdges[Side::left], 0, width());
  // The clamped left end is the lower bound, so the hosts never overlap and std::clamp's bounds
  // stay in order: edges of 300 and 250 in a width of 600 both become 300.
  const int rightStart = std::clamp(m_innerEdges[Side::right], leftEnd, width());
  m_hosts[MergePane::left]->setGeometry(0, 0, leftEnd, h);
  m_hosts[MergePane::right]->setGeometry(rightStart, 0, width() - rightStart, h);
  // The swap button sits over the strip between the panes.
  const QSize swap = m_swap->sizeHint();
  m_swap->setGeometry((leftEnd + rightStart - swap.width()) / 2, (h - swap.height()) / 2, swap.width(),
                      swap.height());
  m_swap->raise();
}

}  // namespace vantry
