#pragma once

#include "GitCore/git/Commit.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace vantry {

class AvatarImageView;
class CommitRowItem;
class CommitTracksView;
class CommitView;
class CommitViewModel;
class RepositoryController;

// The cell of one history row: the graph strip, the avatar (or the
// "Commit A" mark) and the commit's two lines. The list reuses cells for
// the rows on screen, so a new row only changes the cell's model and its
// strip. Holds the repository controller weakly. Main thread.
class CommitCellView : public QWidget {
 public:
  static constexpr int kAvatarSide = 32;
  // The strip takes at most this share of the row; lanes beyond it are cut
  // off, so that a history of many branches leaves its messages readable.
  static constexpr double kMaximumGraphShare = 1.0 / 3;

  explicit CommitCellView(QWidget* parent = nullptr);

  CommitViewModel* model() const { return m_model; }
  CommitTracksView* tracksView() const { return m_tracksView; }
  AvatarImageView* avatarView() const { return m_avatarView; }
  // None until a row with a repository controller that has its trackers
  // was set.
  CommitView* commitView() const { return m_commitView; }
  bool showsCommitAMark() const;

  void setRepositoryController(std::weak_ptr<RepositoryController> controller);
  const std::shared_ptr<CommitRowItem>& commitRowItem() const { return m_commitRowItem; }
  // Every assignment updates the row, also of the same item; a row without
  // controller, repository, item or commit keeps what it showed.
  void setCommitRowItem(std::shared_ptr<CommitRowItem> item);
  // The avatar of `commit`, or of the row's commit when none is given;
  // the "Commit A" mark instead while the window picks a commit to compare
  // with the document's first changeset and this is its commit. The picture
  // is asked for once while the row shows the same commit.
  void updateImageView(std::optional<Commit> commit);
  // Highlighted while its row is selected in the focused list of the
  // active window; decided a turn of the main queue later, from the state
  // then.
  void scheduleHighlightUpdate();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateHighlight();

  CommitViewModel* m_model;
  std::weak_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<CommitRowItem> m_commitRowItem;
  CommitTracksView* m_tracksView;
  AvatarImageView* m_avatarView;
  QLabel* m_markView = nullptr;  // made the first time the row marks its commit
  CommitView* m_commitView = nullptr;
};

}  // namespace vantry
