/*
 * Keeps the recent items with the selected identity and builds the items from URLs off the main
 * thread. Both setters store, signal and then apply the selection rule, so an empty selection is
 * filled as soon as there is an item to select. load() feeds the result of fromUrls() through the
 * same setter.
 */
#include "app/welcome/RecentDocuments.h"

#include "app/documents/RecentComparisons.h"

#include <QFileInfo>
#include <QSet>

namespace vantry::app {

QString RecentDocument::id() const {
  if (shelfData) return QStringLiteral("shelf:") + shelfData->id();
  return QStringLiteral("url:") + url.path();
}

RecentDocuments::RecentDocuments(QList<RecentDocument> documents, QObject* parent) : QObject(parent) {
  setRecentDocuments(std::move(documents));
}

void RecentDocuments::setRecentDocuments(QList<RecentDocument> documents) {
  m_recentDocuments = std::move(documents);
  Q_EMIT recentDocumentsChanged();
  // Runs after the signal, so listeners know the new list before a selection from it is announced.
  applySelectionRule();
}

void RecentDocuments::setSelected(std::optional<QString> id) {
  m_selected = std::move(id);
  Q_EMIT selectedChanged();
  // Clearing the selection of a non-empty list signals twice: once for the empty value, then again
  // when the rule selects the first item. The nested call ends there, as something is selected.
  applySelectionRule();
}

void RecentDocuments::applySelectionRule() {
  if (m_selected || m_recentDocuments.isEmpty()) return;
  setSelected(m_recentDocuments.first().id());
}

std::optional<RecentDocument> RecentDocuments::selectedDocument() const {
  if (!m_selected) return std::nullopt;
  for (const RecentDocument& document : m_recentDocuments)
    if (document.id() == *m_selected) return document;
  return std::nullopt;
}

void RecentDocuments::load(QList<QUrl> urls) {
  // The first function works on its own copy of the URLs; members are touched in the second alone.
  m_load.start(
      [urls = std::move(urls)] {
        QList<RecentDocument> documents;
        // After the pass the read of the list asked for, so that no item
        // names a package that the pass deletes.
        RecentComparisons::afterPruning([&] { documents = fromUrls(urls); });
        return documents;
      },
      [this](QList<RecentDocument> documents) { setRecentDocuments(std::move(documents)); });
}

QList<RecentDocument> RecentDocuments::fromUrls(const QList<QUrl>& urls) {
  QList<RecentDocument> documents;
  QSet<QString> listed;
  for (const QUrl& url : urls) {
    const QFileInfo file(url.toLocalFile());
    // A link whose target has gone names nothing either.
    if (url.isLocalFile() && !file.exists()) continue;
    const bool package = url.isLocalFile() && url.path().endsWith(RecentComparisons::kPackageExtension);
    RecentDocument document{url, package ? ShelfData::read(url.toLocalFile()) : std::nullopt};
    // Two paths that reach one file through links share a canonical path, so the earlier URL wins
    // and is kept as it was given. Remote URLs are compared by their id.
    const QString sameness = document.shelfData || !url.isLocalFile()
                                 ? document.id()
                                 : QStringLiteral("url:") + file.canonicalFilePath();
    if (listed.contains(sameness)) continue;
    listed.insert(sameness);
    documents.append(std::move(document));
  }
  return documents;
}

}  // namespace vantry::app
