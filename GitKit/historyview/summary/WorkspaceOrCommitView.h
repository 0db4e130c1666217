#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vantry {

class CommitFullView;
class FileInReferenceButtonModel;

// What a file-in-reference button's popover shows: the full commit view
// for a commit, else a folder symbol and the name of the working-copy state
// (or of a stash). It follows its model. Main thread.
class WorkspaceOrCommitView : public QWidget {
 public:
  explicit WorkspaceOrCommitView(FileInReferenceButtonModel* model, QWidget* parent = nullptr);

  // Null unless a commit is shown.
  CommitFullView* commitView() const { return m_commitView; }
  // Null while a commit is shown.
  QLabel* titleLabel() const { return m_titleLabel; }

  void reload();

 private:
  QPointer<FileInReferenceButtonModel> m_model;
  QWidget* m_content = nullptr;
  CommitFullView* m_commitView = nullptr;
  QLabel* m_titleLabel = nullptr;
};

}  // namespace vantry
