/*
 * Draws a small badge for one side of a comparison or of a conflict, and opens a popover about
 * that revision on a click or a key press. Signals of the model lead to reevaluate, which decides
 * whether the badge can be clicked and sets cursor, focus policy and size to match. The input
 * handlers rely on that decision: hovering starts only on a clickable badge, and mouse and
 * keyboard both end in showPopover, which checks it again.
 */
#include "GitKit/historyview/summary/FileInReferenceButton.h"

#include "GitKit/historyview/summary/WorkspaceOrCommitView.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/FocusRing.h"
#include "platform/ui/controls/Popover.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;
using ButtonType = FileInReferenceButtonModel::ButtonType;

namespace {

constexpr double kLabelPointSize = 13;

}  // namespace

FileInReferenceButton::FileInReferenceButton(FileInReferenceButtonModel* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
  setAttribute(Qt::WA_Hover);
  // Without a model the badge paints nothing and cannot be clicked.
  if (m_model) {
    connect(m_model, &CommitInspectorSummaryViewModel::changesetChanged, this, [this] { reevaluate(); });
    connect(m_model, &FileInReferenceButtonModel::buttonTypeChanged, this, [this] { reevaluate(); });
    // Any published change looks again, so that a repository controller
    // assigned before it counts.
    connect(m_model, &CommitInspectorSummaryViewModel::refTypeChanged, this, [this] { reevaluate(); });
    connect(m_model, &CommitInspectorSummaryViewModel::deltaTypeChanged, this, [this] { reevaluate(); });
  }
  reevaluate();
}

// True for the two sides of a comparison, which are drawn as symbols; the conflict sides are drawn
// as text.
bool FileInReferenceButton::isSide() const {
  return m_model && (m_model->buttonType() == ButtonType::a || m_model->buttonType() == ButtonType::b);
}

void FileInReferenceButton::reevaluate() {
  // The sides of a comparison describe a revision only with a repository
  // behind them; the conflict sides always do.
  m_isClickable = m_model && (!isSide() || m_model->repositoryController() != nullptr);
  // The pointer may still be over the badge, so no leave event would end the hover here.
  if (!m_isClickable) m_isHovering = false;
  setCursor(m_isClickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Tab reaches what a click can open; a click leaves the focus where it is.
  setFocusPolicy(m_isClickable ? Qt::TabFocus : Qt::NoFocus);
  // Another button type can change the size hint, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QString FileInReferenceButton::text() const {
  if (!m_model || isSide()) return QString();
  //: Short label for the 'our' side of a merge conflict in Git.
  if (m_model->buttonType() == ButtonType::ours) return L("Ours", "Ours");
  //: Short label for the 'their' side of a merge conflict in Git.
  return L("Theirs", "Theirs");
}

// Shared by sizeHint and paintEvent, so that the text is measured in the font it is drawn in.
QFont FileInReferenceButton::textFont() const {
  QFont labelFont = font();
  labelFont.setPointSizeF(kLabelPointSize);
  labelFont.setBold(true);
  return labelFont;
}

QColor FileInReferenceButton::textColour() const {
  return isActive() ? QColor(Qt::white) : SystemColors::color(SystemColor::secondaryLabel);
}

QColor FileInReferenceButton::backgroundColour() const {
  if (!isActive()) return Qt::transparent;
  return SystemColors::color(SystemColor::tertiaryLabel);
}

QSize FileInReferenceButton::sizeHint() const {
  if (isSide()) return QSize(kSideBadgeHeight, kSideBadgeHeight);
  const QFontMetrics metrics(textFont());
  // The padding below the text is not matched above it; paintEvent takes off the same amounts,
  // which leaves the text room for exactly its measured size.
  return QSize(metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding, metrics.height() + kBottomPadding);
}

void FileInReferenceButton::paintEvent(QPaintEvent*) {
  if (!m_model) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isSide()) {
    const bool a = m_model->buttonType() == ButtonType::a;
    const QIcon symbol =
        platform::ui::Icons::icon(a ? QStringLiteral("a.square.fill") : QStringLiteral("b.square.fill"));
    QColor colour = a ? KitColors::commitA() : KitColors::commitB();
    // Hierarchical rendering under the pointer: the square a little lighter.
    if (isActive()) colour = colour.lighter(115);
    // The largest centred square that fits: a badge of 20 by 16 gives a side of 16 with 2 free on
    // the left and right.
    const int side = std::min(width(), height());
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    platform::ui::Icons::drawTinted(painter, square, symbol, colour);
    if (hasFocus()) platform::ui::FocusRing::paint(painter, square, palette(), 3);
    return;
  }
  QPainterPath background;
  background.addRoundedRect(QRectF(rect()), kCornerWidth, kCornerHeight);
  painter.fillPath(background, backgroundColour());
  painter.setFont(textFont());
  painter.setPen(textColour());
  painter.drawText(rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, -kBottomPadding),
                   Qt::AlignCenter, text());
  if (hasFocus()) platform::ui::FocusRing::paint(painter, rect(), palette(), kCornerWidth);
}

void FileInReferenceButton::setHovering(bool hovering) {
  if (m_isHovering == hovering) return;
  m_isHovering = hovering;
  update();
}

void FileInReferenceButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // Entering counts only while the badge can be clicked, but leaving always ends the hover.
  if (m_isClickable) setHovering(true);
}

void FileInReferenceButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setHovering(false);
}

void FileInReferenceButton::mouseReleaseEvent(QMouseEvent* event) {
  // The release has to fall inside the badge, so dragging off it before letting go cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) showPopover();
  QWidget::mouseReleaseEvent(event);
}

void FileInReferenceButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      showPopover();
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void FileInReferenceButton::showPopover() {
  // While a popover is open, further clicks and keys do nothing, so there is at most one per
  // badge.
  if (!m_isClickable || m_popover) return;
  m_popover = new platform::ui::Popover(new WorkspaceOrCommitView(m_model), this);
  // The popover deletes itself on closing, so the pointer is cleared at willClose; the next click
  // then builds a new popover with a new view of the model.
  m_popover->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_popover, &platform::ui::Popover::willClose, this, [this] {
    m_popover = nullptr;
    update();
  });
  m_popover->showRelativeTo(rect(), this, platform::ui::Popover::Edge::bottom);
  update();
}

}  // namespace vantry
