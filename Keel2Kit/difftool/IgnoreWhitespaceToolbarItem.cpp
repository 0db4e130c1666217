/*
 * A one-segment toolbar switch that mirrors the ignore-whitespace setting of a
 * DiffToolViewController and does not keep the setting itself. A click sends the toggle command
 * along the chain, and validate then reads the setting back to update the segment and its tooltip.
 * validate also subscribes to the selected changesets, which decide whether the item is shown; the
 * toolbar learns of that through shownChanged.
 */
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"

#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vantry {

using platform::ui::L;

namespace {

// Drawn at each paint in black; the control tints it as a mask.
class WhitespaceIconEngine : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The picture is laid out on a grid of 24 units: at 48 px a unit is 2 px and the pen 4 px
    // wide. Heights use the same unit, so the rectangle is expected to be square.
    const qreal unit = rect.width() / 24.0;
    QPen pen(Qt::black, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The space bar along the bottom edge.
    QPainterPath bar;
    bar.moveTo(rect.left() + 2 * unit, rect.top() + 17 * unit);
    bar.lineTo(rect.left() + 2 * unit, rect.top() + 21 * unit);
    bar.lineTo(rect.left() + 22 * unit, rect.top() + 21 * unit);
    bar.lineTo(rect.left() + 22 * unit, rect.top() + 17 * unit);
    painter->drawPath(bar);
    // The no-entry sign above it, overlapping it a little.
    const QRectF sign(rect.left() + 5 * unit, rect.top() + 2 * unit, 14 * unit, 14 * unit);
    painter->drawEllipse(sign);
    // Distance from the corner of the sign's box to the circle along the diagonal, so that the
    // slash ends on the ring: for a sign 14 units wide, 14 * (1 - 0.707) / 2, or about 2.05 units.
    const qreal inset = sign.width() * (1 - 1 / std::sqrt(2.0)) / 2;
    painter->drawLine(QPointF(sign.left() + inset, sign.top() + inset),
                      QPointF(sign.right() - inset, sign.bottom() - inset));
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap picture(size);
    // A new QPixmap starts with undefined content, so it is cleared before the strokes are drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }
  // The engine has no state, so a new one serves as a copy; the caller owns it.
  QIconEngine* clone() const override { return new WhitespaceIconEngine; }
};

}  // namespace

IgnoreWhitespaceToolbarItem::IgnoreWhitespaceToolbarItem(QWidget* parent) : SegmentedControl(parent) {
  setObjectName(kIdentifier);
  setSegmentCount(1);
  setTrackingMode(TrackingMode::selectOne);
  setIcon(0, whitespaceImage());
  setAccessibleName(L("common.ignore-whitespace", "Ignore whitespace"));
  // The segment holds only a picture: a screen reader names it from here.
  setAccessibleName(0, L("common.ignore-whitespace", "Ignore whitespace"));
  setToolTip(0, L("common.ignore-whitespace", "Ignore whitespace"));
  connect(this, &SegmentedControl::activated, this, [this] {
    platform::ui::CommandRouter::shared().send(
        {kToggleIgnoreWhitespaceCommand, {}, platform::ui::currentModifiers()}, this);
    // The segment must show the setting and not the click, which matters when nothing along the
    // chain took the command.
    validate();
  });
}

// The QIcon takes ownership of the engine.
QIcon IgnoreWhitespaceToolbarItem::whitespaceImage() { return QIcon(new WhitespaceIconEngine); }

void IgnoreWhitespaceToolbarItem::setDiffToolViewController(DiffToolViewController* controller) {
  m_diffToolViewController = controller;
}

bool IgnoreWhitespaceToolbarItem::isIgnoringWhitespace() const {
  if (m_diffToolViewController) return m_diffToolViewController->ignoreWhitespace();
  const QWidget* own = window();
  // window() returns the item itself while it has no parent window, and then there is nothing to
  // search. Otherwise the first DiffToolViewController below the window answers, and none counts
  // as off.
  const auto* controller = own == this ? nullptr : own->findChild<DiffToolViewController*>();
  return controller && controller->ignoreWhitespace();
}

void IgnoreWhitespaceToolbarItem::validate() {
  const bool on = isIgnoringWhitespace();
  setSelected(0, on);
  setIcon(0, whitespaceImage());
  setToolTip(0, on ? L("common.ignoring-whitespace", "Ignoring whitespace")
                   : L("common.ignore-whitespace", "Ignore whitespace"));
  // Looked up at every validation, as the item may have gained or lost its context since. Without
  // one the subscription is dropped and the item stays shown or hidden as it was.
  ChangesetContext* context = changesetContext(this);
  if (!context) {
    m_cancellable = {};
    return;
  }
  m_cancellable = context->selectedChangesetsPublisher().subscribe(
      [self = QPointer<IgnoreWhitespaceToolbarItem>(this)](const std::vector<Changeset>& changesets) {
        // The item appears for exactly two selected changesets; one or three hide it. The QPointer
        // guards against a call that arrives after the item is deleted.
        if (self) self->setShown(changesets.size() == 2);
      });
}

void IgnoreWhitespaceToolbarItem::setShown(bool shown) {
  // Equal values stop here, so listeners hear only of real changes.
  if (shown == m_isShown) return;
  m_isShown = shown;
  Q_EMIT shownChanged(shown);
}

void IgnoreWhitespaceToolbarItem::commandState(const DiffToolViewController* controller,
                                               platform::ui::CommandItemState& state) {
  // Without a controller the command is both unchecked and disabled.
  state.checkState = controller && controller->ignoreWhitespace() ? Qt::Checked : Qt::Unchecked;
  // A repository window keeps its difftool view on a tab that may not be
  // the one shown.
  state.enabled = controller && controller->isVisibleTo(controller->window());
}

}  // namespace vantry
