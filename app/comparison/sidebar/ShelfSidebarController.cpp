#include "app/comparison/sidebar/ShelfSidebarController.h"

#include "platform/ui/dialogs/Workspace.h"

#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

namespace vantry::app {

namespace {

QVariant rowData(const ShelfSidebarItem& item, int role) {
  switch (role) {
    case Qt::DisplayRole:
      return item.title;
    case ShelfSidebarController::kSubtitleRole:
      return item.subtitle;
    case Qt::DecorationRole:
      return item.icon;
    case ShelfSidebarController::kSideRole:
      return item.side ? QVariant(int(*item.side)) : QVariant();
    default:
      return {};
  }
}

// A file URL that names a file of this machine; one with a host names a
// share elsewhere.
bool isLocalFileUrl(const QUrl& url) { return url.isLocalFile() && url.host().isEmpty(); }

}  // namespace

ShelfSidebarController::ShelfSidebarController(Shelf& shelf, QObject* parent)
    : QObject(parent), m_shelf(&shelf), m_model(&ShelfSidebarItem::idOf, &rowData) {
  m_throttle.setSingleShot(true);
  // A coarse timer may fire a few percent early, closer than the interval.
  m_throttle.setTimerType(Qt::PreciseTimer);
  connect(&m_throttle, &QTimer::timeout, this, &ShelfSidebarController::update);
  for (auto changed : {&Shelf::entriesChanged, &Shelf::aEntryChanged, &Shelf::bEntryChanged})
    connect(&shelf, changed, this, &ShelfSidebarController::scheduleUpdate);
  // By then the guard is clear, and the list empties.
  connect(&shelf, &QObject::destroyed, this, &ShelfSidebarController::update);
  update();
}

void ShelfSidebarController::scheduleUpdate() {
  if (m_throttle.isActive()) return;
  // The first change after a quiet interval is shown on the next turn of
  // the event loop, so that one operation's several signals are one update.
  const auto since = std::chrono::milliseconds(m_sinceUpdate.elapsed());
  m_throttle.start(std::max(kUpdateInterval - since, std::chrono::milliseconds(0)));
}

void ShelfSidebarController::update() {
  m_throttle.stop();
  std::vector<ShelfSidebarItem> rows;
  if (m_shelf) {
    rows.reserve(size_t(m_shelf->entries().size()));
    for (const ShelfEntry& entry : m_shelf->entries())
      rows.push_back(ShelfSidebarItem::make(
          entry, ShelfSidebarItem::sideOf(entry, m_shelf->aEntry(), m_shelf->bEntry())));
  }
  m_model.apply(std::move(rows));
  // Counted from the end of this update, so that a slow one never brings
  // the next closer than the interval.
  m_sinceUpdate.start();
  Q_EMIT updated();
}

std::optional<ShelfEntry> ShelfSidebarController::clickedEntry(int row) const {
  if (!m_shelf || row < 0 || row >= m_shelf->entries().size()) return std::nullopt;
  return m_shelf->entries().at(row);
}

bool ShelfSidebarController::isEnabled(Action action, int row) const {
  const std::optional<ShelfEntry> entry = clickedEntry(row);
  if (!entry) return false;
  switch (action) {
    case Action::setAsA:
      return entry != m_shelf->aEntry();
    case Action::setAsB:
      return entry != m_shelf->bEntry();
    case Action::remove:
      return entry != m_shelf->aEntry() && entry != m_shelf->bEntry();
    case Action::showInFileViewer:
      return !entry->isClipping();
  }
  return false;
}

void ShelfSidebarController::perform(Action action, int row) {
  if (!isEnabled(action, row)) return;
  const ShelfEntry entry = *clickedEntry(row);
  switch (action) {
    case Action::setAsA:
      m_shelf->setAEntry(entry);
      break;
    case Action::setAsB:
      m_shelf->setBEntry(entry);
      break;
    case Action::remove:
      m_shelf->remove(entry);
      break;
    case Action::showInFileViewer:
      revealInFileViewer(entry);
      break;
  }
}

void ShelfSidebarController::revealInFileViewer(const ShelfEntry& entry) const {
  platform::ui::Workspace::current().reveal(*entry.url());
}

QList<ShelfEntry> ShelfSidebarController::droppedEntries(const QMimeData& data) {
  QList<ShelfEntry> entries;
  if (data.hasUrls()) {
    // A link's text is its address: it must not come back as a clipping.
    for (const QUrl& url : data.urls())
      if (isLocalFileUrl(url)) entries.append(ShelfEntry::file(QUrl::fromLocalFile(url.toLocalFile())));
  } else if (data.hasText()) {
    entries.append(ShelfEntry::clipping(data.text()));
  }
  return entries;
}

bool ShelfSidebarController::drop(const QMimeData& data, int row) {
  const QList<ShelfEntry> entries = droppedEntries(data);
  if (!m_shelf || entries.isEmpty()) return false;
  m_shelf->insert(entries, row);
  return true;
}

std::unique_ptr<QMimeData> ShelfSidebarController::dragData(int row) const {
  const std::optional<ShelfEntry> entry = clickedEntry(row);
  if (!entry) return nullptr;
  auto data = std::make_unique<QMimeData>();
  if (const std::optional<QUrl> url = entry->url())
    data->setUrls({*url});
  else
    data->setText(*entry->text());
  return data;
}

void ShelfSidebarController::moveRow(int from, int to) {
  if (const std::optional<ShelfEntry> entry = clickedEntry(from)) m_shelf->insert({*entry}, to);
}

}  // namespace vantry::app
