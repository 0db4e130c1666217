#include "app/welcome/RecentDocuments.h"

#include "app/documents/RecentComparisons.h"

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
  applySelectionRule();
}

void RecentDocuments::setSelected(std::optional<QString> id) {
  m_selected = std::move(id);
  Q_EMIT selectedChanged();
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

QList<RecentDocument> RecentDocuments::fromUrls(const QList<QUrl>& urls) {
  QList<RecentDocument> documents;
  for (const QUrl& url : urls) {
    const bool package = url.isLocalFile() && url.path().endsWith(RecentComparisons::kPackageExtension);
    documents.append(RecentDocument{url, package ? ShelfData::read(url.toLocalFile()) : std::nullopt});
  }
  return documents;
}

}  // namespace vantry::app
