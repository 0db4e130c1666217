#pragma once

#include "app/shelf/ShelfData.h"
#include "platform/BackgroundLoad.h"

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

  // Reads the items of `urls` on the shared pool (fromUrls, once the
  // recent comparisons' pruning asked for so far is done) and assigns them
  // when the read comes back; a new load replaces the one in flight.
  void load(QList<QUrl> urls);
  // The items of `urls` in order that still name something, each once: a
  // URL whose file, folder or package has gone is left out, and so is a
  // later package comparing what an earlier one does (the same identity) or
  // a later URL of a file an earlier one names through links. A ".vantry"
  // package that reads as a saved comparison is a comparison item, anything
  // else (an unreadable package too) a file. Reads the disk: never on the
  // main thread.
  static QList<RecentDocument> fromUrls(const QList<QUrl>& urls);

 Q_SIGNALS:
  void recentDocumentsChanged();
  void selectedChanged();

 private:
  void applySelectionRule();

  QList<RecentDocument> m_recentDocuments;
  std::optional<QString> m_selected;
  platform::BackgroundLoad m_load{this};
};

}  // namespace vantry::app
