/*
 * Paints one side's invitation or read failure and turns clicks on its two buttons into signals
 * that carry the side. The words come from message() for the painting and the accessible name
 * alike, so setFailure renews both together. The paste button does not follow the clipboard by
 * itself: its state is read at construction and again at each show.
 */
#include "app/comparison/ComparisonSidePlaceholder.h"

#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantry::app {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr int kBadgeSize = 72;  // px, the side's letter badge
constexpr int kBadgeMargin = 10;

// The button shows an icon only, so `help` is both its tooltip and the name a screen reader
// speaks. The parent owns the button.
QToolButton* makeButton(const QString& symbol, const QString& help, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(platform::ui::Icons::icon(symbol));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

}  // namespace

ComparisonSidePlaceholder::ComparisonSidePlaceholder(ComparisonSide side, QWidget* parent)
    : QWidget(parent),
      m_side(side),
      m_openButton(makeButton(QStringLiteral("doc.fill"), L("comparison.open-file", "Open File…"), this)),
      m_pasteButton(makeButton(QStringLiteral("clipboard.fill"), L("comparison.paste", "Paste"), this)) {
  setAutoFillBackground(false);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addStretch();
  row->addWidget(m_openButton);
  row->addWidget(m_pasteButton);
  auto* column = new QVBoxLayout(this);
  // With the stretch before the buttons and the one below their row, these margins hold the
  // buttons 20 px from the top and 16 px from the right edge.
  column->setContentsMargins(0, 20, 16, 0);
  column->addLayout(row);
  column->addStretch();
  connect(m_openButton, &QToolButton::clicked, this, [this] { Q_EMIT openRequested(m_side); });
  connect(m_pasteButton, &QToolButton::clicked, this, [this] { Q_EMIT pasteRequested(m_side); });
  setAccessibleName(message());
  updatePasteButton();
}

void ComparisonSidePlaceholder::setFailure(std::optional<SideReadFailure> failure) {
  m_failure = std::move(failure);
  setAccessibleName(message());
  update();
}

QString ComparisonSidePlaceholder::message() const {
  if (!m_failure) return L("comparison.drop-file-or-text", "Drop File or Text");
  // Both values go into one arg() call, which replaces the markers in a single pass: with two
  // chained calls, a file name such as "50%2.txt" would have its own "%2" replaced by the reason.
  return L("comparison.side.failure.format", "%1 cannot be compared. %2")
      .arg(QChar(0x201C) + m_failure->fileName + QChar(0x201D), m_failure->reason);
}

void ComparisonSidePlaceholder::updatePasteButton() {
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  m_pasteButton->setEnabled(offered && offersShelfEntries(*offered));
}

void ComparisonSidePlaceholder::showEvent(QShowEvent* event) {
  // The clipboard may have changed while the placeholder was hidden.
  updatePasteButton();
  QWidget::showEvent(event);
}

void ComparisonSidePlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), SystemColors::color(SystemColor::textBackground));
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  painter.setFont(font);
  // Room for three lines is kept whatever the message says, so the badge stays in place when a
  // failure replaces the invitation. With lines of 20 px the block is 72 + 20 + 60 = 152 px high;
  // in a view 400 px high it starts at 124, the badge at 134 and the text at 216.
  const int textHeight = 3 * painter.fontMetrics().height();
  const int blockHeight = kBadgeSize + 2 * kBadgeMargin + textHeight;
  const int top = (height() - blockHeight) / 2;
  paintBadge(painter, QRect((width() - kBadgeSize) / 2, top + kBadgeMargin, kBadgeSize, kBadgeSize));
  painter.setPen(SystemColors::color(SystemColor::secondaryLabel));
  const QRect textRect(16, top + kBadgeSize + 2 * kBadgeMargin, width() - 32, textHeight);
  painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message());
}

void ComparisonSidePlaceholder::paintBadge(QPainter& painter, const QRect& rect) const {
  const QString symbol =
      m_side == ComparisonSide::a ? QStringLiteral("a.square.fill") : QStringLiteral("b.square.fill");
  QColor colour = SystemColors::color(SystemColor::secondaryLabel);
  // Scales the colour's own alpha instead of replacing it, so a system colour that is already
  // translucent stays fainter in proportion: 0.6 becomes 0.45.
  colour.setAlphaF(colour.alphaF() * 0.75);
  platform::ui::Icons::drawTinted(painter, rect, platform::ui::Icons::icon(symbol), colour);
}

}  // namespace vantry::app
