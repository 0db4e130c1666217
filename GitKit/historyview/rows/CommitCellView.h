#pragma once

#include "GitCore/git/Commit.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace vantry {

class AvatarImage;
class CommitRowItem;
class CommitTracksStrip;
class CommitView;
class CommitViewModel;
class RepositoryController;

// The view of one commit row of the history list: the graph strip, the
// avatar (or the "Commit A" mark) and the commit's two lines. The strip and
// the avatar are places in the cell's layout that the cell draws itself,
// answering the avatar's tooltip where it is drawn: a list makes a cell for
// every row in sight, and a widget for each cost more than the drawing. The
// list paints the row's selection behind it and reuses cells for the rows on
// screen, so a new row only changes the cell's model and its strip. Clicks
// its parts do not take pass on to the list's viewport, its parent, while
// tooltips and the signature glyph still see the pointer. Holds the
// repository controller weakly. Main thread.
class CommitCellView : public QWidget {
 public:
  static constexpr int kAvatarSide = 32;
  // The strip takes at most this share of the row; lanes beyond it are cut
  // off, so that a history of many branches leaves its messages readable.
  static constexpr double kMaximumGraphShare = 1.0 / 3;

  explicit CommitCellView(QWidget* parent = nullptr);

  CommitViewModel* model() const { return m_model; }
  CommitTracksStrip* tracksStrip() const { return m_tracksStrip; }
  AvatarImage* avatar() const { return m_avatar; }
  // Where the avatar is drawn; empty while the mark takes its place.
  QRect avatarRect() const;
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
  bool isSelected() const { return m_selected; }
  // The highlight follows.
  void setSelected(bool selected);
  // Highlighted while its row is selected in the focused list of the
  // active window; decided a turn of the main queue later, from the state
  // then.
  void scheduleHighlightUpdate();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class AvatarPlace;

  void updateHighlight();

  CommitViewModel* m_model;
  std::weak_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<CommitRowItem> m_commitRowItem;
  CommitTracksStrip* m_tracksStrip;  // owned by the layout
  AvatarPlace* m_avatarPlace;        // owned by the layout
  AvatarImage* m_avatar;             // a child
  QLabel* m_markView = nullptr;      // made the first time the row marks its commit
  CommitView* m_commitView = nullptr;
  bool m_selected = false;
};

}  // namespace vantry
