#include "UtilityKit/menus/MenuFilterWindow.h"

#include "UtilityKit/menus/FilterPopUpButton.h"
#include "platform/ui/Localized.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

namespace {
constexpr int kScreenMargin = 8;  // kept free above and below a rising list
}

MenuFilterWindow::MenuFilterWindow(FilterPopUpButton* button, const QString& initialCharacters,
                                   const QRect& menuGeometry)
    : QFrame(nullptr, Qt::Popup),
      m_button(button),
      m_menuGeometry(menuGeometry),
      m_rows([](const FilteredMenuModel::Row& row) -> const void* { return row.item.data(); },
             [](const FilteredMenuModel::Row& row, int role) -> QVariant {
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
  m_field->setClearButtonEnabled(true);
  layout->addWidget(m_field);
  m_list->setModel(&m_rows);
  m_list->setMouseTracking(true);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setFocusPolicy(Qt::NoFocus);
  m_list->setUniformItemSizes(true);
  layout->addWidget(m_list);

  connect(&m_model, &FilteredMenuModel::rowsChanged, this, [this] {
    // The field is row 0 of the model and sits above the list instead.
    m_rows.apply(std::vector<FilteredMenuModel::Row>(m_model.rows().begin() + 1, m_model.rows().end()));
    place();
  });
  connect(m_field, &QLineEdit::textChanged, this, &MenuFilterWindow::textChanged);
  connect(m_list, &QListView::entered, this, [this](const QModelIndex& index) { m_list->setCurrentIndex(index); });
  connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    m_list->setCurrentIndex(index);
    commitSelectedRow();
  });
  m_field->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) close();
  });

  m_model.setUnfilteredMenuItems(button->unfilteredItems());
  m_field->setText(initialCharacters);
  place();
  m_field->setFocus();
}

QAction* MenuFilterWindow::selectedItem() const {
  const QModelIndex current = m_list->currentIndex();
  if (!current.isValid()) return nullptr;
  return m_rows.items()[size_t(current.row())].item;
}

bool MenuFilterWindow::commitSelectedRow() {
  QAction* item = selectedItem();
  if (!item) return false;
  m_button->commit(item);
  close();
  return true;
}

void MenuFilterWindow::textChanged(const QString& text) {
  m_model.setFilterText(text);
  if (m_rows.rowCount() > 0) m_list->setCurrentIndex(m_rows.index(0));
}

void MenuFilterWindow::moveSelection(int step) {
  if (m_rows.rowCount() == 0) return;
  const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : (step > 0 ? -1 : m_rows.rowCount());
  m_list->setCurrentIndex(m_rows.index(std::clamp(current + step, 0, m_rows.rowCount() - 1)));
}

bool MenuFilterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_field || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: commitSelectedRow(); return true;
    case Qt::Key_Space: return commitSelectedRow();  // with nothing highlighted the space is typed
    default: return false;
  }
}

void MenuFilterWindow::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  Q_EMIT closed();
}

int MenuFilterWindow::contentHeight() const {
  const int rowHeight = m_rows.rowCount() > 0 ? m_list->sizeHintForRow(0) : 0;
  const QMargins margins = contentsMargins() + layout()->contentsMargins();
  return margins.top() + margins.bottom() + m_field->sizeHint().height() + layout()->spacing() +
         rowHeight * m_rows.rowCount() + 2 * m_list->frameWidth();
}

QRect MenuFilterWindow::placement(const QRect& button, const QRect& menuGeometry, int contentHeight, const QRect& screen) {
  const bool anchoredAtTop = menuGeometry.top() >= button.top();
  QRect rect(menuGeometry.left(), 0, menuGeometry.width(), contentHeight);
  if (anchoredAtTop) {
    rect.moveTop(button.top());
    rect.setBottom(std::min(rect.bottom(), screen.bottom()));
  } else {
    rect.moveBottom(button.bottom());
    rect.setTop(std::max(rect.top(), screen.top() + kScreenMargin));
  }
  return rect;
}

void MenuFilterWindow::place() {
  const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
  const QScreen* screen = m_button->screen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
  setGeometry(placement(button, m_menuGeometry, contentHeight(), available));
}

}  // namespace vantry
