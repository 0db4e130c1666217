/*
 * Shows the conflict list's summary, a two-part switch and the count of unresolved files, drawing
 * what it shows from the list model. Changes to the rows or the summary lead to refresh(), which
 * reads the model again, sets badge, checkmark and texts, and then lays the parts out anew. The
 * switch works in both directions: a press goes through setSelectedIndex() to the model, while a
 * change in the model goes through showSelectedIndex(), which does not call back. The model must
 * not be null, as it is used without a check.
 */
#include "app/repository/ConflictListHeaderView.h"

#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictListSymbol.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Point size of the font whose ascent sizes both the badge and the checkmark, so that they match
// in height.
constexpr double kIconPoints = 15;

}  // namespace

ConflictListHeaderView::ConflictListHeaderView(std::shared_ptr<ConflictListModel> listModel, QWidget* parent)
    : QWidget(parent),
      m_listModel(std::move(listModel)),
      m_stateGroup(new QWidget(this)),
      m_conflictSymbol(new ConflictListSymbol(
          QFontMetrics(conflictListFont(kIconPoints, QFont::Black)).ascent(), m_stateGroup)),
      m_checkmark(new QLabel(m_stateGroup)),
      m_state(new QLabel(m_stateGroup)),
      m_picker(new platform::ui::SegmentedControl(this)),
      m_count(new QLabel(this)) {
  setObjectName(QStringLiteral("ConflictListHeaderView"));
  auto* group = new QHBoxLayout(m_stateGroup);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(4);
  group->addWidget(m_conflictSymbol);
  group->addWidget(m_checkmark);
  group->addWidget(m_state, 1);
  m_state->setObjectName(QStringLiteral("StatusBarLabel"));
  m_state->setTextFormat(Qt::PlainText);
  m_state->setFont(conflictListFont(ConflictListTextStyle::headline));
  // With the width ignored, a long summary does not ask for more room than the group has.
  m_state->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_count->setObjectName(QStringLiteral("StatusBarConflictCount"));
  m_count->setTextFormat(Qt::PlainText);
  m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_picker->setSegmentCount(2);
  m_picker->setLabel(0, L("conflict-list.tab.changes", "Changes"));
  m_picker->setLabel(1, L("conflict-list.tab.conflicts", "Conflicts"));
  m_picker->setSelected(0, true);
  connect(m_picker, &platform::ui::SegmentedControl::activated, this,
          [this](int segment) { setSelectedIndex(segment); });

  // The pointer turns null when the widget is destroyed, so a callback that comes late does
  // nothing.
  const QPointer<ConflictListHeaderView> self(this);
  const auto refreshing = [self](const auto&) {
    if (self) self->refresh();
  };
  m_subscriptions.push_back(m_listModel->selectionStatesPublisher().subscribe(refreshing));
  m_subscriptions.push_back(m_listModel->summaryPublisher().subscribe(refreshing));
  // The model's choice moves the switch, whoever made it; its effect is in
  // place already.
  m_subscriptions.push_back(m_listModel->isShowingLocalChangesPublisher().subscribe([self](bool showing) {
    // Going through setSelectedIndex() here would ask the model again for what it has just
    // announced.
    if (self) self->showSelectedIndex(showing ? 0 : 1);
  }));
}

ConflictListHeaderView::~ConflictListHeaderView() = default;

// False for an empty list too; refresh() tells that case from a fully resolved one.
bool ConflictListHeaderView::hasUnresolvedFiles() const {
  const QList<ConflictedFileSelectionState> rows = m_listModel->selectionStates();
  return std::any_of(rows.begin(), rows.end(), [](const auto& row) { return !row.isResolved; });
}

int ConflictListHeaderView::unresolvedFileCount() const {
  const QList<ConflictedFileSelectionState> rows = m_listModel->selectionStates();
  return static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [](const auto& row) { return !row.isResolved; }));
}

// One file takes the singular, zero and the rest the plural. The number is written by the locale's
// rules, so 1234 may read "1,234 conflicted files".
QString ConflictListHeaderView::conflictCountText() const {
  const int count = unresolvedFileCount();
  const QString number = QLocale().toString(count);
  const QString english =
      number + (count == 1 ? QStringLiteral(" conflicted file") : QStringLiteral(" conflicted files"));
  const QString text = count == 1 ? L("conflict.list.header.conflict.count.one", "%1 conflicted file")
                                  : L("conflict.list.header.conflict.count", "%1 conflicted files");
  // A translation carries the number as %1; without one the English text stands.
  return text.contains(QLatin1String("%1")) ? text.arg(number) : english;
}

void ConflictListHeaderView::showSelectedIndex(int index) {
  m_selectedIndex = index;
  m_picker->setSelected(index, true);
  m_picker->setSelected(index == 0 ? 1 : 0, false);
}

// Choosing the index already shown only sets the segments again and leaves the model alone. The
// switch moves first, so a callback from the model finds it in place.
void ConflictListHeaderView::setSelectedIndex(int index) {
  const bool changed = index != m_selectedIndex;
  showSelectedIndex(index);
  if (!changed) return;
  if (index == 0)
    m_listModel->showLocalChanges();
  else
    m_listModel->showConflicts();
}

// The model picks the tab from whether rows are listed; the switch is then set by hand, whether or
// not a change was published.
void ConflictListHeaderView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_listModel->updateLocalChangesVisibility();
  showSelectedIndex(m_listModel->isShowingLocalChanges() ? 0 : 1);
}

void ConflictListHeaderView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The checkmark's pixmap and the count's palette hold fixed colours, so they are made again.
  // refresh() sets the palette of the count label, not of this widget, and so does not lead back
  // here.
  if (event->type() == QEvent::PaletteChange) refresh();
}

void ConflictListHeaderView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeParts();
}

void ConflictListHeaderView::placeParts() {
  // The switch stays centred; each text has the room beside it and is cut
  // rather than pushing the switch aside.
  const QSize pickerSize = m_picker->sizeHint();
  // With a width of 600 and a switch 160 wide, the switch starts at 220 and each side gets 220 -
  // 10 - 8 = 202. The state then spans 10 to 212 and the count 388 to 590, both 8 away from the
  // switch.
  const int pickerLeft = (width() - pickerSize.width()) / 2;
  // The overhang covers the content below and is left out, so the parts are centred in the bar
  // proper.
  const int barHeight = height() - kOverhang;
  const int top = std::max(0, (barHeight - pickerSize.height()) / 2);
  m_picker->setGeometry(pickerLeft, top, pickerSize.width(), pickerSize.height());
  const int sideWidth = std::max(0, pickerLeft - kHorizontalInset - 8);
  const int textHeight = std::max(m_stateGroup->sizeHint().height(), m_count->sizeHint().height());
  const int textTop = std::max(0, (barHeight - textHeight) / 2);
  m_stateGroup->setGeometry(kHorizontalInset, textTop, sideWidth, textHeight);
  m_count->setGeometry(width() - kHorizontalInset - sideWidth, textTop, sideWidth, textHeight);
}

void ConflictListHeaderView::refresh() {
  const bool unresolved = hasUnresolvedFiles();
  const bool listed = !m_listModel->selectionStates().isEmpty();
  m_conflictSymbol->setVisible(unresolved);
  m_conflictSymbol->setHighlighted(false);
  // An empty list shows neither badge nor checkmark.
  m_checkmark->setVisible(!unresolved && listed);
  m_checkmark->setPixmap(conflictListSymbolPixmap(
      QStringLiteral("checkmark"), QFontMetrics(conflictListFont(kIconPoints, QFont::Normal)).ascent(),
      SystemColors::color(SystemColor::secondaryLabel), devicePixelRatioF()));
  m_state->setText(m_listModel->summary());
  m_count->setText(conflictCountText());
  QPalette secondary = m_count->palette();
  secondary.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  m_count->setPalette(secondary);
  // New texts and a changed badge alter the size hints, so the layout comes last.
  placeParts();
}

void ConflictListHeaderView::paintEvent(QPaintEvent*) {
  // The bar material: the window background, drawn over the top of the
  // content below, with a separator line at its foot.
  QPainter painter(this);
  painter.fillRect(rect(), SystemColors::color(SystemColor::windowBackground));
  painter.setPen(SystemColors::color(SystemColor::separator));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace vantry
