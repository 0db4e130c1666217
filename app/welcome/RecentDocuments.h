#pragma once

#include "app/shelf/ShelfData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry::app {

// One item of the welcome window's recent list: a file or folder, or a saved
// comparison package with the shelf read from it.
struct RecentDocument {
  QUrl url;
  std::optional<ShelfData> shelfData;

  // The identity the selection is kept by: "url:" and the path, or for a
  // comparison "shelf:" and what it compares, wherever the package lies.
  QString id() const;
};

// The recent items and the identity of the selected one. While the list is
// not empty something is selected; a selection that matches no item any more
// stays until the user selects again. Main thread only.
class RecentDocuments : public QObject {
  Q_OBJECT

 public:
  explicit RecentDocuments(QList<RecentDocument> documents = {}, QObject* parent = nullptr);

  const QList<RecentDocument>& recentDocuments() const { return m_recentDocuments; }
  void setRecentDocuments(QList<RecentDocument> documents);

  const std::optional<QString>& selected() const { return m_selected; }
  void setSelected(std::optional<QString> id);

  // The selected item, when the selection names one in the list.
  std::optional<RecentDocument> selectedDocument() const;
  // One item a URL; a ".vantry" package that reads as a saved comparison is
  // a comparison item, anything else (an unreadable package too) a file.
  static QList<RecentDocument> fromUrls(const QList<QUrl>& urls);

 Q_SIGNALS:
  void recentDocumentsChanged();
  void selectedChanged();

 private:
  void applySelectionRule();

  QList<RecentDocument> m_recentDocuments;
  std::optional<QString> m_selected;
};

}  // namespace vantry::app
