#pragma once

#include "GitCore/git/Commit.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace vantry {

class ChangesetViewProvider;
class CommitView;
class RepositoryController;

// The heading of the commit chooser: "Select a commit to compare with:"
// beside the commit being compared, or, for a document on its working
// copy, the document's own view of it. Made once per sheet; it does not
// follow later changes of the document's selection. Main thread.
class SelectCommitHeaderView : public QWidget {
  Q_OBJECT

 public:
  // The commit's box is never wider than this, in pixels.
  static constexpr int kMaximumCommitWidth = 400;
  static constexpr int kCommitPadding = 10;
  static constexpr int kChangesetViewHeight = 34;
  static constexpr int kSpacing = 6;

  // Without a commit the provider's view is shown, without either nothing.
  SelectCommitHeaderView(std::optional<Commit> commit,
                         std::weak_ptr<RepositoryController> repositoryController,
                         bool includeConflictReference, ChangesetViewProvider* changesetViewProvider,
                         QWidget* parent = nullptr);

  const std::optional<Commit>& commit() const { return m_commit; }
  QLabel* titleLabel() const { return m_title; }
  // Null when the heading shows no commit.
  CommitView* commitView() const { return m_commitView; }
  // The provider's view; null when it shows none.
  QWidget* changesetView() const { return m_changesetView; }

 private:
  std::optional<Commit> m_commit;
  QLabel* m_title;
  CommitView* m_commitView = nullptr;
  QWidget* m_changesetView = nullptr;
};

}  // namespace vantry
