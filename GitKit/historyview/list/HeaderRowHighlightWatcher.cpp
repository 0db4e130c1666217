#include "GitKit/historyview/list/HeaderRowHighlightWatcher.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>

namespace vantry {

HeaderRowHighlightWatcher::HeaderRowHighlightWatcher(QAbstractItemView& table, QWidget& window,
                                                     std::function<void()> changed)
    : QObject(&table), m_window(&window), m_changed(std::move(changed)) {
  if (QItemSelectionModel* selection = table.selectionModel())
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
      m_armed = true;
      m_changed();
    });
  connect(qApp, &QApplication::focusChanged, this, [this] { deliver(); });
  window.installEventFilter(this);
}

HeaderRowHighlightWatcher::~HeaderRowHighlightWatcher() {
  if (m_window) m_window->removeEventFilter(this);
}

bool HeaderRowHighlightWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::ActivationChange) deliver();
  return false;
}

void HeaderRowHighlightWatcher::deliver() {
  // A focused table gives its focus up from QWidget's destructor, when it is
  // no longer an item view: its owners must not be called to read it then.
  if (m_armed && qobject_cast<QAbstractItemView*>(parent())) m_changed();
}

}  // namespace vantry
