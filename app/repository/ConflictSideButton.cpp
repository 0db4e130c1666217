/*
 * Paints one side of a conflicted file as a card and turns a click or an arrow key into a change
 * of the choice. State comes in through setState, which stores a copy of the record and schedules
 * a repaint; paintEvent then draws the card and its label from that copy. While the list model
 * lives, toggleSelection hands the change to it and leaves the copy alone, so the new choice shows
 * once setState brings the record back.
 */
#include "app/repository/ConflictSideButton.h"

#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListStyle.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The room around the label, the platform's default padding.
constexpr int kPadding = 16;

// Scales the alpha the colour already has instead of replacing it: 0.8 at an opacity of 0.25 gives
// 0.2.
QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(colour.alphaF() * opacity);
  return colour;
}

}  // namespace

// The model comes in as a shared pointer but is held weakly, so the button does not keep it alive.
ConflictSideButton::ConflictSideButton(ConflictSide side, std::shared_ptr<ConflictListModel> listModel,
                                       ConflictedFileSelectionState record, QWidget* parent)
    : QAbstractButton(parent),
      m_side(side),
      m_listModel(listModel),
      m_record(std::move(record)),
      m_shortcut(
          new QShortcut(QKeySequence(side == ConflictSide::ours ? Qt::Key_Left : Qt::Key_Right), this)) {
  setObjectName(QStringLiteral("ConflictSideButton-") + rawValue(side));
  // A click must not take the keyboard focus away from the list, since fill depends on the list
  // having it.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(rawValue(side));
  // The shortcut works in the active row only, where it is enabled.
  m_shortcut->setContext(Qt::WindowShortcut);
  // Qt does not emit activated when two enabled shortcuts in one window share a key, so the
  // shortcut stays off until setState marks the row active.
  m_shortcut->setEnabled(false);
  connect(m_shortcut, &QShortcut::activated, this, &ConflictSideButton::toggleSelection);
  connect(this, &QAbstractButton::clicked, this, &ConflictSideButton::toggleSelection);
}

// Serves as identifier, accessible name and painted label alike, and is not localized.
// sideFromRawValue reads the same words back, so the two must change together.
QString ConflictSideButton::rawValue(ConflictSide side) {
  return side == ConflictSide::ours ? QStringLiteral("ours") : QStringLiteral("theirs");
}

std::optional<ConflictSideButton::ConflictSide> ConflictSideButton::sideFromRawValue(const QString& raw) {
  if (raw == QLatin1String("ours")) return ConflictSide::ours;
  if (raw == QLatin1String("theirs")) return ConflictSide::theirs;
  return std::nullopt;
}

QString ConflictSideButton::sideTypeText(DeltaType type) {
  switch (type) {
    case DeltaType::unmodified:
      return L("conflict.side.type.unmodified", "unmodified");
    case DeltaType::added:
      return L("conflict.side.type.added", "added");
    case DeltaType::deleted:
      return L("conflict.side.type.deleted", "deleted");
    case DeltaType::modified:
      return L("conflict.side.type.modified", "modified");
    case DeltaType::renamed:
      return L("conflict.side.type.renamed", "renamed");
    case DeltaType::copied:
      return L("conflict.side.type.copied", "copied");
    case DeltaType::ignored:
      return L("conflict.side.type.ignored", "ignored");
    case DeltaType::untracked:
      return L("conflict.side.type.untracked", "untracked");
    case DeltaType::typeChange:
      return L("conflict.side.type.type-changed", "type changed");
    case DeltaType::unreadable:
      return L("conflict.side.type.unreadable", "unreadable");
    case DeltaType::conflicted:
      return L("conflict.side.type.conflicted", "conflicted");
  }
  // Reached by a value with no case above. The switch has no default, so a compiler can warn when
  // an enumerator is added.
  return {};
}

QColor ConflictSideButton::sideTypeColour(DeltaType type) {
  switch (type) {
    case DeltaType::added:
      return SystemColors::color(SystemColor::systemBlue);
    case DeltaType::deleted:
      return SystemColors::color(SystemColor::systemPink);
    default:
      return SystemColors::color(SystemColor::secondaryLabel);
  }
}

// Replaces the whole record, including a choice toggled locally while there was no model.
void ConflictSideButton::setState(const ConflictedFileSelectionState& record, bool conflictListHasFocus,
                                  bool isRowActive) {
  m_record = record;
  m_conflictListHasFocus = conflictListHasFocus;
  m_isRowActive = isRowActive;
  m_shortcut->setEnabled(isRowActive);
  update();
}

bool ConflictSideButton::isSideSelected() const {
  return m_side == ConflictSide::ours ? m_record.isOursSelected() : m_record.isTheirsSelected();
}

DeltaType ConflictSideButton::sideStatus() const {
  return m_side == ConflictSide::ours ? m_record.ourStatus : m_record.theirStatus;
}

// A chosen side gets the accent only while the list has the focus and the window is active; if
// either is missing it drops to tertiary but still reads as chosen.
ConflictSideButton::Fill ConflictSideButton::fill() const {
  if (!isSideSelected()) return Fill::none;
  const bool windowIsKey = window() && window()->isActiveWindow();
  return m_conflictListHasFocus && windowIsKey ? Fill::accent : Fill::tertiary;
}

void ConflictSideButton::toggleSelection() {
  const std::shared_ptr<ConflictListModel> model = m_listModel.lock();
  // The lock fails for a model that was null from the start and for one destroyed since. The
  // setters are used here so that the record's side rule still holds.
  if (!model) {
    if (m_side == ConflictSide::ours)
      m_record.setOursSelected(!m_record.isOursSelected());
    else
      m_record.setTheirsSelected(!m_record.isTheirsSelected());
    update();
    return;
  }
  model->setConflictListIsFocused(true);
  if (m_side == ConflictSide::ours)
    model->toggleOurs(m_record);
  else
    model->toggleTheirs(m_record);
}

QFont ConflictSideButton::sideFont() const {
  QFont font = conflictListFont(ConflictListTextStyle::title3);
  font.setCapitalization(QFont::SmallCaps);
  font.setBold(true);
  return font;
}

// Takes the taller of the two label fonts, so that neither text is cut: heights of 24 and 17 give
// 24 + 2 * 16 = 56.
QSize ConflictSideButton::sizeHint() const {
  const int lineHeight = std::max(QFontMetrics(sideFont()).height(), QFontMetrics(font()).height());
  return {kWidth, lineHeight + 2 * kPadding};
}

void ConflictSideButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintCard(painter);
  paintLabel(painter);
}

void ConflictSideButton::paintCard(QPainter& painter) const {
  // Keeps the stroke inside the widget: a 1-wide pen centred 1.5 from the edge covers 1 to 2. At a
  // width of 160 the card runs from 1.5 to 158.5.
  const QRectF card = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  QPainterPath shape;
  shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
  const QColor label = SystemColors::color(SystemColor::label);
  switch (fill()) {
    case Fill::none:
      // An unchosen side has only this faint outline; the return skips the shadow stroke below.
      painter.strokePath(shape, QPen(withOpacity(label, 0.1), 1));
      return;
    case Fill::accent:
      painter.fillPath(shape, SystemColors::color(SystemColor::controlAccent));
      break;
    case Fill::tertiary:
      painter.fillPath(shape, withOpacity(label, 0.25));
      break;
  }
  // A one-point shadow around the card.
  const bool dark = platform::ui::Appearance::isDark(palette());
  painter.strokePath(shape, QPen(dark ? QColor(0, 0, 0, 64)
                                      : withOpacity(SystemColors::color(SystemColor::secondaryLabel), 0.5),
                                 1));
}

void ConflictSideButton::paintLabel(QPainter& painter) const {
  const bool selected = isSideSelected();
  const QRect content = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QFontMetrics sideMetrics(sideFont());
  const QFontMetrics typeMetrics(font());
  // Both texts stand on one baseline, set by the larger ascent: with ascents of 15 and 12 it lies
  // at 16 + 15 = 31.
  const int baseline = content.top() + std::max(sideMetrics.ascent(), typeMetrics.ascent());

  painter.setFont(sideFont());
  painter.setPen(selected ? QColor(Qt::white) : SystemColors::color(SystemColor::label));
  painter.drawText(QPoint(content.left(), baseline), rawValue(m_side));

  const QString type = sideTypeText(sideStatus());
  painter.setFont(font());
  // White at 153 of 255, or 60 percent, ranks the type below the side name on a filled card. The
  // type colours are used on the unfilled card only.
  painter.setPen(selected ? QColor(255, 255, 255, 153) : sideTypeColour(sideStatus()));
  // drawText takes the left end of the baseline, so the text is aligned right by subtracting its
  // width: a right edge of 143 and a width of 50 start it at 93.
  painter.drawText(QPoint(content.right() - typeMetrics.horizontalAdvance(type), baseline), type);
}

}  // namespace vantry
