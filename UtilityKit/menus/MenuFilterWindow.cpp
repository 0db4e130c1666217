/*
 * Shows a button's menu items as a popup list under a filter field. Typing goes from the field to
 * the model, whose rowsChanged() refills the list, updates the scroll bands and places the window
 * again, so its height follows the number of matches. Keys are caught by an event filter on the
 * field, which keeps the keyboard focus while the list's current index serves as the highlight. A
 * commit passes the highlighted action to the button and then closes the window; hiding it emits
 * closed(). The constructor's order matters: the model is connected before it is filled, and the
 * bands are made last.
 */
#include "UtilityKit/menus/MenuFilterWindow.h"

#include "UtilityKit/menus/FilterPopUpButton.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

namespace {
constexpr int kScreenMargin = 8;  // kept free above a rising list
constexpr int kRoomBelow = 200;   // below the button, for the list to hang down
constexpr int kBandHeight = 20;   // of the scroll bands, and of the window edge that keeps them scrolling
constexpr int kAutoScrollInterval = 50;  // milliseconds
}  // namespace

// A band over the list's top or bottom edge, shown while there is more to
// see that way; resting the pointer on it scrolls the list.
class MenuFilterWindow::ScrollOverlay : public QLabel {
 public:
  ScrollOverlay(MenuFilterWindow* window, Edge edge)
      : QLabel(window->m_list), m_window(window), m_edge(edge) {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    const QIcon chevron = platform::ui::Icons::icon(edge == Edge::top ? QStringLiteral("chevron.up")
                                                                      : QStringLiteral("chevron.down"));
    setPixmap(platform::ui::Icons::tinted(
        chevron.pixmap(12, 12), platform::ui::SystemColors::color(platform::ui::SystemColor::label)));
    m_timer.setInterval(kAutoScrollInterval);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    hide();
  }

  void place() {
    const QRect viewport = m_window->m_list->viewport()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a viewport from 0 to
    // 199 puts the bottom band at 180, covering 180 to 199.
    setGeometry(viewport.left(), m_edge == Edge::top ? viewport.top() : viewport.bottom() + 1 - kBandHeight,
                viewport.width(), kBandHeight);
  }

  // The pointer rests on the band's edge of the window or beyond it, within
  // the window's horizontal span.
  static bool shouldAutoScroll(const QRect& window, const QPoint& pointer) {
    // Only the height is narrowed. For a window spanning 100 to 399 down, the inner part is 120 to
    // 379: a pointer at 390 passes, one at 250 does not, and one below the window passes as long
    // as its x lies within the span.
    const QRect inner = window.adjusted(0, kBandHeight, 0, -kBandHeight);
    if (inner.contains(pointer)) return false;
    return pointer.x() >= window.left() && pointer.x() <= window.right();
  }

 protected:
  // Entering only starts the timer, so the first step comes one interval later and a pointer that
  // merely crosses the band scrolls nothing.
  void enterEvent(QEnterEvent*) override { m_timer.start(); }

 private:
  void tick() {
    // Reaching the end of the list hides the band through updateOverlays(), and the next tick then
    // stops the timer. The pointer is read afresh on each tick, as it may have moved without an
    // event reaching the band.
    if (!isVisible() || !shouldAutoScroll(m_window->frameGeometry(), QCursor::pos())) {
      m_timer.stop();
      return;
    }
    QScrollBar* bar = m_window->m_list->verticalScrollBar();
    bar->setValue(bar->value() + (m_edge == Edge::top ? -bar->singleStep() : bar->singleStep()));
  }

  MenuFilterWindow* m_window;
  Edge m_edge;
  QTimer m_timer;
};

MenuFilterWindow::MenuFilterWindow(FilterPopUpButton* button, const QString& initialCharacters,
                                   const QRect& menuGeometry)
    : QFrame(nullptr, Qt::Popup),
      m_button(button),
      m_menuGeometry(menuGeometry),
      m_rows([](const FilteredMenuModel::Row& row) -> const void* { return row.item.data(); },
             [](const FilteredMenuModel::Row& row, int role) -> QVariant {
               // The row holds a QPointer, so an action destroyed while listed leaves a blank row
               // instead of a dangling pointer.
               if (!row.item) return {};
               if (role == Qt::DisplayRole) return FilteredMenuModel::plainTitle(row.item);
               if (role == Qt::DecorationRole) return row.item->icon();
               return {};
             }),
      m_field(new QLineEdit()),
      m_list(new QListView()) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  m_field->setPlaceholderText(platform::ui::L("menu-filter.placeholder", "Filter"));
  // The clear button shows only while there is text to clear.
  m_field->setClearButtonEnabled(true);
  m_field->addAction(platform::ui::Icons::icon(QStringLiteral("line.3.horizontal.decrease.circle")),
                     QLineEdit::LeadingPosition);
  layout->addWidget(m_field);
  m_list->setModel(&m_rows);
  // The list emits entered() without a pressed button only while mouse tracking is on; the
  // highlight under the pointer depends on it.
  m_list->setMouseTracking(true);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Clicking a row must not take the focus from the field, or further typing would miss it.
  m_list->setFocusPolicy(Qt::NoFocus);
  // contentHeight() relies on equal heights too: it measures the first row and multiplies.
  m_list->setUniformItemSizes(true);
  layout->addWidget(m_list);

  // Connected before the model is filled below, so that the first rows reach the list. The bands
  // do not exist at that time, which is why updateOverlays() checks for null.
  connect(&m_model, &FilteredMenuModel::rowsChanged, this, [this] {
    // The field is row 0 of the model and sits above the list instead.
    const auto& rows = m_model.rows();
    m_rows.apply(rows.empty() ? std::vector<FilteredMenuModel::Row>{}
                              : std::vector<FilteredMenuModel::Row>(rows.begin() + 1, rows.end()));
    updateOverlays();
    place();
  });
  connect(m_list, &QListView::entered, this,
          [this](const QModelIndex& index) { m_list->setCurrentIndex(index); });
  connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    m_list->setCurrentIndex(index);
    commitSelectedRow();
  });
  m_field->installEventFilter(this);
  // With this window as the context object, the connection ends when the window is destroyed,
  // although the application outlives it.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) close();
  });

  m_model.setUnfilteredMenuItems(button->unfilteredItems());
  m_model.setInitialCharacters(initialCharacters);
  m_field->setText(m_model.filterText());
  // Only typing highlights the first item; the list opens without a highlight.
  connect(m_field, &QLineEdit::textChanged, this, &MenuFilterWindow::textChanged);
  m_list->viewport()->installEventFilter(this);
  for (Edge edge : {Edge::top, Edge::bottom}) m_overlays[size_t(edge)] = new ScrollOverlay(this, edge);
  connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &MenuFilterWindow::updateOverlays);
  connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &MenuFilterWindow::updateOverlays);
  place();
  m_field->setFocus();
}

QAction* MenuFilterWindow::selectedItem() const {
  const QModelIndex current = m_list->currentIndex();
  if (!current.isValid()) return nullptr;
  // Rows in the list and entries in items() share their numbering, both without the field's row.
  // The result is also null when the action has been destroyed since.
  return m_rows.items()[size_t(current.row())].item;
}

bool MenuFilterWindow::commitSelectedRow() {
  // Fetched before close(), since the highlight may change once the window goes away.
  QAction* item = selectedItem();
  if (!item) return false;
  m_button->commit(item);
  close();
  return true;
}

void MenuFilterWindow::textChanged(const QString& text) {
  // The model signals synchronously, so m_rows already holds the new matches when the next line
  // counts them. Without a match there is nothing to highlight.
  m_model.setFilterText(text);
  if (m_rows.rowCount() > 0) m_list->setCurrentIndex(m_rows.index(0));
}

void MenuFilterWindow::moveSelection(int step) {
  if (m_rows.rowCount() == 0) return;
  // With no highlight the start lies just outside the list: among 5 rows, Down goes from -1 to row
  // 0 and Up from 5 to row 4. The clamp stops at either end instead of wrapping round.
  const int current =
      m_list->currentIndex().isValid() ? m_list->currentIndex().row() : (step > 0 ? -1 : m_rows.rowCount());
  m_list->setCurrentIndex(m_rows.index(std::clamp(current + step, 0, m_rows.rowCount() - 1)));
}

bool MenuFilterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list->viewport()) {
    // The highlight follows the pointer out of the list, so a Return pressed afterwards commits
    // nothing until a row is highlighted again.
    if (event->type() == QEvent::Leave) m_list->setCurrentIndex(QModelIndex());
    // The bands are placed by hand from the viewport's geometry and in no layout, so a resize has
    // to move them.
    if (event->type() == QEvent::Resize) updateOverlays();
    return QFrame::eventFilter(watched, event);
  }
  if (watched != m_field || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Escape:
      close();
      return true;
    case Qt::Key_Up:
      moveSelection(-1);
      return true;
    case Qt::Key_Down:
      moveSelection(1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      commitSelectedRow();
      return true;
    case Qt::Key_Space:
      return commitSelectedRow();  // with nothing highlighted the space is typed
    default:
      // Returning false lets the field handle the key itself; returning true, as above, keeps it
      // from the field.
      return false;
  }
}

void MenuFilterWindow::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  // Emitted on hiding, so that Escape, a commit and a click outside all report the same way.
  Q_EMIT closed();
}

void MenuFilterWindow::updateOverlays() {
  const QScrollBar* bar = m_list->verticalScrollBar();
  for (ScrollOverlay* overlay : m_overlays) {
    if (!overlay) continue;
    overlay->place();
  }
  if (m_overlays[size_t(Edge::top)]) m_overlays[size_t(Edge::top)]->setVisible(bar->value() > bar->minimum());
  if (m_overlays[size_t(Edge::bottom)])
    m_overlays[size_t(Edge::bottom)]->setVisible(bar->value() < bar->maximum());
}

bool MenuFilterWindow::isOverlayShown(Edge edge) const {
  // isHidden() tells whether the band itself was hidden; isVisible() would also be false while the
  // window has yet to be shown.
  return m_overlays[size_t(edge)] && !m_overlays[size_t(edge)]->isHidden();
}

bool MenuFilterWindow::shouldAutoScroll(const QRect& window, const QPoint& pointer) {
  return ScrollOverlay::shouldAutoScroll(window, pointer);
}

int MenuFilterWindow::contentHeight() const {
  // Without matches the rows add nothing and the window shrinks to little more than its field.
  const int rowHeight = m_rows.rowCount() > 0 ? m_list->sizeHintForRow(0) : 0;
  const QMargins margins = contentsMargins() + layout()->contentsMargins();
  return margins.top() + margins.bottom() + m_field->sizeHint().height() + layout()->spacing() +
         rowHeight * m_rows.rowCount() + 2 * m_list->frameWidth();
}

QRect MenuFilterWindow::placement(const QRect& button, const QRect& menuGeometry, int contentHeight,
                                  const QRect& screen) {
  QRect rect(menuGeometry.left(), 0, menuGeometry.width(), contentHeight);
  if (isAnchoredAtTop(button, screen)) {
    rect.moveTop(button.top());
    // Cut at the screen's edge, the list scrolls instead. On a screen spanning 0 to 999, a button
    // at 100 with content 1200 high gives a window from 100 to 999.
    rect.setBottom(std::min(rect.bottom(), screen.bottom()));
  } else {
    rect.moveBottom(button.bottom());
    // With the button's bottom at 923 and content 1000 high, the top would be at -76 and is cut to
    // 8.
    rect.setTop(std::max(rect.top(), screen.top() + kScreenMargin));
  }
  return rect;
}

bool MenuFilterWindow::isAnchoredAtTop(const QRect& button, const QRect& screen) {
  // Exactly 200 pixels is not enough: on a screen ending at 999, a button ending at 798 lets the
  // list hang down, one ending at 799 makes it rise.
  return screen.bottom() - button.bottom() > kRoomBelow;
}

void MenuFilterWindow::place() {
  // Read again on every call; the edge shared with the button stays put while filtering changes
  // the height.
  const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
  const QScreen* screen = m_button->screen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
  setGeometry(placement(button, m_menuGeometry, contentHeight(), available));
}

}  // namespace vantry
