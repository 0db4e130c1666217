#pragma once

#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/LiteDelta.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

// What the header of one file of a repository diff shows: the file's icon
// and name, the symbol of its change type, its folder, for a renamed or
// copied file its old name, and for a conflicted one a button to the list of
// conflicts. The owner binds it to a file through `setDelta`; every change
// is announced by `changed`. Paths are local paths. Main thread.
class DeltaHeaderViewModel : public QObject {
  Q_OBJECT

 public:
  // `repoPath`: the root folder of the repository's working copy.
  DeltaHeaderViewModel(QString repoPath, std::shared_ptr<const LiteDelta> delta, bool isHighlighted,
                       QObject* parent = nullptr);

  const QString& repoPath() const { return m_repoPath; }
  // Absent until the owner binds the header to a file.
  const std::shared_ptr<const LiteDelta>& delta() const { return m_delta; }
  // `failure`: why the file's patch could not be made, null for one that
  // read.
  void setDelta(std::shared_ptr<const LiteDelta> delta, std::shared_ptr<const DiffFailure> failure = nullptr);
  const std::shared_ptr<const DiffFailure>& failure() const { return m_failure; }
  // Shared with the change-type symbol, which may change it too.
  bool isHighlighted() const { return m_isHighlighted; }
  void setHighlighted(bool highlighted);

  // Derived from the delta, each time it is asked.
  // The delta's display path; empty without a delta.
  QString path() const;
  // The repository folder with the path appended.
  QString filePath() const;
  QString fileName() const;
  // The folders of the path, or "(Root Path)" when there are none.
  QString directoryText() const;
  // Unreadable for a file whose patch could not be made, which shows that
  // mark.
  std::optional<DeltaType> changeType() const;
  bool showsConflictsButton() const;
  // The last component of a renamed or copied file's old path, and the
  // whole old path; none without an old path or for other changes.
  std::optional<QString> oldName() const;
  std::optional<QString> oldPath() const;
  // For a renamed or copied file that came from another folder, that
  // folder as the directory line names folders ("(Root Path)" for the top);
  // none when it stayed in its folder, and for other changes.
  std::optional<QString> oldDirectoryText() const;

 Q_SIGNALS:
  void changed();

 private:
  QString m_repoPath;
  std::shared_ptr<const LiteDelta> m_delta;
  std::shared_ptr<const DiffFailure> m_failure;
  bool m_isHighlighted;
};

}  // namespace vantry
