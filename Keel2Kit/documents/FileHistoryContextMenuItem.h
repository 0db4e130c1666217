#pragma once

#include <QAction>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace vantry {

class Repository;

// "Show File History" in the menu of a changed file: choosing it asks the
// shared document controller to open the history of each of its files, as
// a history link, and drops the outcome. It keeps its own copies of the
// repository's URL and of the paths. Made only in code. Main thread.
class FileHistoryContextMenuItem : public QAction {
  Q_OBJECT

 public:
  // `relativePaths` relative to the repository's working tree.
  FileHistoryContextMenuItem(const Repository& repository, QStringList relativePaths,
                             QObject* parent = nullptr);
  ~FileHistoryContextMenuItem() override;

  const QUrl& repositoryURL() const { return m_repositoryURL; }
  const QStringList& relativePaths() const { return m_relativePaths; }

  // The link of each path that makes one, in order.
  QList<QUrl> historyLinks() const;
  // What choosing the item does.
  void openFileHistory();

 private:
  QUrl m_repositoryURL;
  QStringList m_relativePaths;
};

}  // namespace vantry
