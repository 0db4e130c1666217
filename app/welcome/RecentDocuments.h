#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry::app {

// One item of the welcome window's recent list. Saved comparison packages
// join the list when the comparison document can read them; until then every
// item is a file or folder.
struct RecentDocument {
  QUrl url;

  // "url:" and the path: the identity the selection is kept by.
  QString id() const { return QStringLiteral("url:") + url.path(); }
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
