#pragma once

#include "GitCore/diff/DeltaType.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "platform/BackgroundLoad.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace vantry {

class ConflictSummaryViewController;
class FileInReferenceButtonHostingView;
class FileInReferenceButtonModel;
class Keel2HeaderViewController;
class Keel2ViewController;

// Where each side of a compare view comes from, told in the headings above
// its panes: a button per side that names the side's revision and opens its
// summary, and the marker of a file added or deleted. The file they speak
// of is the one last shown. Main thread only.
class CompareReferences : public QObject {
  Q_OBJECT

 public:
  // Puts the marker and the buttons into the headings of `header`; the
  // window `view` is in answers the look-ups of the repository and of its
  // changesets.
  CompareReferences(Keel2ViewController& view, Keel2HeaderViewController& header);

  // The button at the head of a side's pane and its model: Ours and Theirs
  // until the view keeps to two panes, A and B from then on. A side's button
  // sits at the leading end of its heading; while one text or the binary
  // notice is shown, the right one joins the left heading.
  FileInReferenceButtonModel& model(Side side) const { return *m_models[side]; }
  FileInReferenceButtonHostingView* button(Side side) const { return m_buttons[side]; }
  // Hosts hide a side's button where it names nothing (a side with no file).
  bool isButtonHidden(Side side) const { return m_isButtonHidden[side]; }
  void setButtonHidden(Side side, bool hidden);
  // The buttons become A and B; `movesReferenceButton` puts the left button
  // at the trailing end of its heading, beside the right one.
  void useTwoPaneButtons(bool movesReferenceButton);
  // The right heading follows what the view shows.
  void selectedTabDidChange(OneTwoWayTabViewController::Tab tab);

  // The marker in the right heading of a comparison of a file added or
  // deleted; hidden for anything else. The swap button shows where the
  // marker does not, unless one text is shown.
  void updateDeltaTypeLabel(std::optional<DeltaType> type);
  QLabel* deltaTypeLabel() const { return m_deltaTypeLabel; }

  // The repository-relative path of the file shown: the one the latest
  // refresh was given, else the first file selected in the commit context
  // of the window's changeset context; none without either.
  std::optional<QString> relativePath() const;
  // Remembers `path` as the file shown and fills both models from the
  // window's changeset context: each side's changeset (the first on the
  // left, the second on the right), how the file changed on that side
  // (deleted without a path; for a commit or stash the change its diff
  // shows, else unmodified) and the repository controller. The changes are
  // read off the main thread; the models take them on the main thread, the
  // left before the right, and a newer refresh drops an older one.
  void refresh(const std::optional<QString>& path);

  // The origin of a side in a popover below `sender`, which must be a
  // button: on the left the summary box of our side of the file in a
  // merge, else of the first changeset's commit or stash; on the right the
  // commit card of the second changeset with how the file changed there
  // (in a merge, their status of the file). Nothing opens without a file,
  // on the left outside a merge without a commit or stash, on the right
  // without the repository's conflict tracker. The popover closes on a
  // click elsewhere and is the sender's child until then.
  void showLeftCommitSummary(QObject* sender);
  void showRightCommitSummary(QObject* sender);

 Q_SIGNALS:
  // A refresh has filled both models.
  void didRefresh();

 private:
  // Puts a side's button into a heading, at its leading or trailing end.
  void placeButton(Side side, Side heading, bool leading);
  bool isMerge() const;
  std::unique_ptr<ConflictSummaryViewController> makeLeftCommitSummary() const;

  Keel2ViewController& m_view;
  Keel2HeaderViewController& m_header;
  QLabel* m_deltaTypeLabel;
  SideArray<std::shared_ptr<FileInReferenceButtonModel>> m_models;
  SideArray<FileInReferenceButtonHostingView*> m_buttons{};
  SideArray<bool> m_isButtonHidden{};
  std::optional<QString> m_relativePath;
  platform::BackgroundLoad m_load{this};
  platform::BackgroundLoad m_rightSummaryLoad{this};
};

}  // namespace vantry
