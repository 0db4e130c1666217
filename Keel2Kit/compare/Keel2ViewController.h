#pragma once

#include "GitCore/diff/DeltaType.h"
#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/model/ChangeNavigation.h"
#include "Keel2Kit/model/MergeModel.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "platform/BackgroundLoad.h"
#include "platform/Subscription.h"
#include "platform/ui/commands/Responder.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QWheelEvent;

namespace platform::ui {
class WindowController;
}

namespace vantry {

class Keel2HUDView;
class Keel2HeaderViewController;
class Keel2ViewControllerDelegate;
class MergeSplitViewController;
class StaticMiniDiffManager;
class DynamicMiniDiffManager;
class CommitInspectorSummaryViewModel;
class ConflictSummaryViewController;
class FileInReferenceButtonHostingView;
class FileInReferenceButtonModel;
class MergeToolTextView;
class MergeToolTextViewController;

// The compare view: two panes side by side joined by the link strip, or
// for a merge three (left, the editable merged result, right), kept
// scrolled together segment by segment, with stepping from change to
// change and the choose actions that copy a side's segment text into the
// merged result. Every user action is an operation here; the widgets
// forward their events. Main thread only.
class Keel2ViewController : public QWidget, public platform::ui::CommandTable {
  Q_OBJECT

 public:
  // The commands it answers on the command chain: the change and conflict
  // steps and the choose actions, with their menu validation.
  static inline const QString kNextChange = QStringLiteral("nextChange");
  static inline const QString kPreviousChange = QStringLiteral("previousChange");
  static inline const QString kNextConflict = QStringLiteral("nextConflict");
  static inline const QString kPreviousConflict = QStringLiteral("previousConflict");
  static inline const QString kChooseLeft = QStringLiteral("chooseLeft");
  static inline const QString kChooseBothLeftFirst = QStringLiteral("chooseBothLeftFirst");
  static inline const QString kChooseAllFromLeft = QStringLiteral("chooseAllFromLeft");
  static inline const QString kChooseRight = QStringLiteral("chooseRight");
  static inline const QString kChooseBothRightFirst = QStringLiteral("chooseBothRightFirst");
  static inline const QString kChooseAllFromRight = QStringLiteral("chooseAllFromRight");

  explicit Keel2ViewController(QWidget* parent = nullptr);
  ~Keel2ViewController() override;

  void setDelegate(Keel2ViewControllerDelegate* delegate) { m_delegate = delegate; }
  // The controller of the window this view is in, handed in once by the
  // one that builds the view: the repository look-ups for the view and its
  // panes answer from it. Held weakly.
  void setWindowController(platform::ui::WindowController* controller);
  OneTwoWayTabViewController* oneTwoWayTabViewController() const { return m_tabs; }
  MergeSplitViewController* mergeSplitViewController() const;
  // A pane's controller; the merged result's (the middle) is none while
  // two panes are shown.
  MergeToolTextViewController* pane(MergePane pane) const;
  // The merge the middle pane shows and edits. Set before a merge is loaded
  // to share a document's (not owned; it must outlive the panes' use of
  // it); the view's own otherwise.
  MergeModel* mergeModel() const;
  void setMergeModel(MergeModel* model);

  // Where the panes are, for what the window places over them: each pane's
  // rect in window coordinates, and the x of the strip between the panes
  // in this view (the middle of the view while a single text is shown).
  QRect paneHorizontalExtent(Side side) const;
  double paneBoundaryX() const;

  // Builds the panes' fonts and colours from the theme and the diff colour
  // families for one appearance, and hands them to every pane and strip.
  void setAppearance(bool dark);
  const PaneStyle& style() const { return m_style; }
  // The overlay for loading and navigation messages.
  Keel2HUDView* hud() const { return m_hud; }
  Keel2HeaderViewController* headerViewController() const { return m_header; }

  // The button at the head of a side's pane that names the revision the
  // side shows, and its model: Ours and Theirs until the view keeps to two
  // panes, A and B from then on. A side's button sits at the leading end of
  // its heading; while one text or the binary notice is shown, the right
  // one joins the left heading.
  FileInReferenceButtonModel& referenceModel(Side side) const { return *m_referenceModels[side]; }
  FileInReferenceButtonHostingView* referenceButton(Side side) const { return m_referenceButtons[side]; }
  // Hosts hide a side's button where it names nothing (a side with no file).
  bool isReferenceButtonHidden(Side side) const { return m_isReferenceButtonHidden[side]; }
  void setReferenceButtonHidden(Side side, bool hidden);
  // Keeps the view to two panes for good: the middle pane and its heading
  // go and the buttons become A and B. `movesReferenceButton` puts the left
  // button at the trailing end of its heading, beside the right one.
  void configureTwoPaneLayout(bool movesReferenceButton);

  // The repository-relative path of the file shown: the one the latest
  // load was given, else the first file selected in the commit context of
  // the window's changeset context; none without either.
  std::optional<QString> relativePath() const;
  // Remembers `path` as the file shown and fills both reference models
  // from the window's changeset context: each side's changeset (the first
  // on the left, the second on the right), how the file changed on that
  // side (deleted without a path; for a commit or stash the change its
  // diff shows, else unmodified) and the repository controller. Loading
  // does it; so does a host that shows one text or the binary notice
  // itself. The changes are read off the main thread; the models take
  // them on the main thread, the left before the right, and a newer
  // refresh drops an older one.
  void refreshReferenceModels(const std::optional<QString>& path);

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

  // The word-level marks of the current load.
  StaticMiniDiffManager* staticMiniDiffManager() const { return m_miniDiffs.get(); }
  // The merged segment's marks and sides of the current merge; none for a
  // comparison.
  DynamicMiniDiffManager* dynamicMiniDiffManager() const { return m_dynamicMiniDiffs.get(); }
  // A segment's fill in a pane: the plain text background in the side pane
  // the merged segment was not taken from, else its type's faint fill.
  QColor segmentBackgroundColour(std::int64_t segmentIndex, const MergeToolTextView* view) const;
  // The fade of a segment's link on one side of the middle pane, from the
  // plain background to the type's faint fill, when the merged segment was
  // taken from the other side; none otherwise.
  std::optional<std::pair<QColor, QColor>> choiceGradient(std::int64_t segmentIndex, Side link) const;

  // Fills the panes and places the first selection. Texts that already
  // held conflict markers are shown only after the user was warned;
  // `path` names the loaded file in the warning.
  void load(const Keel2AttributedStringsProvider& texts, const std::optional<QString>& path = std::nullopt);
  // A file that exists on one side only, in the single pane.
  void loadSingleText(const platform::AttributedString& text);
  // Content that is not text.
  void showBinary();
  // The marker in the right heading of a comparison of a file added or
  // deleted; hidden for anything else.
  void updateDeltaTypeLabel(std::optional<DeltaType> type);
  QLabel* deltaTypeLabel() const { return m_deltaTypeLabel; }

  // The pane that scrolls and the panes that follow it; no driver while a
  // single text is shown.
  struct ScrollDriver {
    MergeToolTextViewController* driver = nullptr;
    std::vector<MergeToolTextViewController*> followers;
  };
  ScrollDriver scrollDriver() const;
  // The pane that drives whatever the automatic choice: the one under a
  // mouse press (on its text or its scroll bars) until the button is
  // released, the editable one being typed into until the next release, or
  // the one bringing a range into sight while it does.
  MergeToolTextViewController* overridingScrollPositionDriver() const { return m_overridingDriver; }
  void setOverridingScrollPositionDriver(MergeToolTextViewController* pane) { m_overridingDriver = pane; }
  void updateScrollPositions(bool force);
  // After the panes changed size: now and once more after the layout.
  void refreshScrollPositions();
  double maximumPaneHeightDifference() const;
  // A wheel turned over any pane scrolls the driver; the others follow.
  void scrollWheel(QWheelEvent* event);

  // Change steps; `option` wraps at the ends also where the window would
  // move to another file. With no pane driving (a single text) a step moves
  // to another file at once, or does nothing with `option`.
  void nextChange(bool option = false);
  void previousChange(bool option = false);
  // Conflict steps in the merged result; they wrap around and do nothing
  // without conflicts or without a middle pane.
  void nextConflict();
  void previousConflict();

  // The choose actions of a merge: the selected segment (or every segment)
  // of the merged result takes the left or right text, or both joined, as
  // one undo step of the middle pane, and a conflict so resolved counts as
  // touched. With two panes, or no change selected in the middle pane for
  // the single and both actions, they do nothing.
  using ChooseAction = vantry::ChooseAction;
  void choose(ChooseAction action);
  void chooseLeft() { choose(ChooseAction::left); }
  void chooseBothLeftFirst() { choose(ChooseAction::bothLeftFirst); }
  void chooseAllFromLeft() { choose(ChooseAction::allFromLeft); }
  void chooseRight() { choose(ChooseAction::right); }
  void chooseBothRightFirst() { choose(ChooseAction::bothRightFirst); }
  void chooseAllFromRight() { choose(ChooseAction::allFromRight); }
  // Whether a menu item or control sending `action` is enabled.
  bool validateChooseAction(ChooseAction action) const;

 Q_SIGNALS:
  // A step wrapped around to the other end of the text (the overlay shows it).
  void didLoop(changeNavigation::Loop loop);
  // A refresh has filled both reference models.
  void referenceModelsDidRefresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Which pane drives after `event` reached `pane` (its text view, its
  // viewport or one of its scroll bars).
  void updateScrollDriver(const QEvent& event, MergeToolTextViewController& pane);
  MergeToolTextViewController* paneOf(const QObject* watched) const;
  void watchPane(MergeToolTextViewController& pane, bool watch);
  // A pane brings a range into sight: it drives while it does, and all
  // panes follow it, also while Alt is held.
  void reveal(MergeToolTextView& view, const std::function<void()>& reveal);
  bool wraps(bool option) const;
  bool handleKey(QKeyEvent* event);
  void apply(MergeToolTextViewController& pane, const changeNavigation::Step& step);
  void fill(const SharedAttributedString& left, const SharedAttributedString& middle,
            const SharedAttributedString& right, const std::optional<QString>& path);
  void configurePane(MergeToolTextViewController& pane);
  void setThreePanes(bool three);
  std::vector<MergeToolTextViewController*> panes() const;
  void addCommands();
  void paneDidScroll();
  void alignHeader();
  // Puts a side's button into a heading, at its leading or trailing end.
  void placeReferenceButton(Side side, Side heading, bool leading);
  void placeRightReferenceButton(OneTwoWayTabViewController::Tab tab);
  bool isMerge() const;
  std::unique_ptr<ConflictSummaryViewController> makeLeftCommitSummary() const;
  void presentSummary(QWidget* content, QAbstractButton& anchor);

  OneTwoWayTabViewController* m_tabs;
  Keel2ViewControllerDelegate* m_delegate = nullptr;
  PaneStyle m_style;
  bool m_dark = false;
  Keel2HUDView* m_hud;
  Keel2HeaderViewController* m_header;
  QLabel* m_deltaTypeLabel;
  SideArray<std::shared_ptr<FileInReferenceButtonModel>> m_referenceModels;
  SideArray<FileInReferenceButtonHostingView*> m_referenceButtons{};
  SideArray<bool> m_isReferenceButtonHidden{};
  bool m_keepsTwoPanes = false;
  std::optional<QString> m_relativePath;
  platform::BackgroundLoad m_referenceLoad{this};
  platform::BackgroundLoad m_rightSummaryLoad{this};
  std::unique_ptr<StaticMiniDiffManager> m_miniDiffs;
  std::unique_ptr<DynamicMiniDiffManager> m_dynamicMiniDiffs;
  // The merge the middle pane edits: a document's, or this view's own.
  QPointer<MergeModel> m_mergeModel;
  MergeModel* m_ownMergeModel = nullptr;
  platform::Subscription m_sideSwitchSink;
  platform::Subscription m_diffFontSink;
  MergeToolTextViewController* m_overridingDriver = nullptr;
  QPointer<platform::ui::WindowController> m_windowController;
  bool m_isUpdatingScrollPositions = false;
};

}  // namespace vantry
