#pragma once

#include "GitCore/diff/DeltaType.h"
#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Core/compare/Panes.h"
#include "Keel2Kit/compare/ChangeNavigator.h"
#include "Keel2Kit/compare/CompareReferences.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/compare/PaneScrollSynchronizer.h"
#include "Keel2Kit/model/ChangeNavigation.h"
#include "Keel2Kit/model/MergeModel.h"
#include "Keel2Kit/panes/PaneStyle.h"
#include "platform/Subscription.h"
#include "platform/ui/commands/Responder.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
class FileInReferenceButtonHostingView;
class FileInReferenceButtonModel;
class MergeToolTextView;
class MergeToolTextViewController;

// The compare view: two panes side by side joined by the link strip, or
// for a merge three (left, the editable merged result, right), kept
// scrolled together segment by segment, with stepping from change to
// change and the choose actions that copy a side's segment text into the
// merged result. Every user action is an operation here; the widgets
// forward their events. The headings' references, the synchronised
// scrolling and the change steps are parts it owns, whose operations it
// answers for. Main thread only.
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
  Keel2ViewControllerDelegate* delegate() const { return m_delegate; }
  // The controller of the window this view is in, handed in once by the
  // one that builds the view: the repository look-ups for the view and its
  // panes answer from it. Held weakly.
  void setWindowController(platform::ui::WindowController* controller);
  platform::ui::WindowController* windowController() const;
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

  // The references in the headings: see CompareReferences.
  FileInReferenceButtonModel& referenceModel(Side side) const { return m_references.model(side); }
  FileInReferenceButtonHostingView* referenceButton(Side side) const { return m_references.button(side); }
  bool isReferenceButtonHidden(Side side) const { return m_references.isButtonHidden(side); }
  void setReferenceButtonHidden(Side side, bool hidden) { m_references.setButtonHidden(side, hidden); }
  std::optional<QString> relativePath() const { return m_references.relativePath(); }
  // Remembers `path` as the file shown and refreshes both models: loading
  // does it, and so does a host that shows one text or the binary notice.
  void refreshReferenceModels(const std::optional<QString>& path) { m_references.refresh(path); }
  void showLeftCommitSummary(QObject* sender) { m_references.showLeftCommitSummary(sender); }
  void showRightCommitSummary(QObject* sender) { m_references.showRightCommitSummary(sender); }
  void updateDeltaTypeLabel(std::optional<DeltaType> type) { m_references.updateDeltaTypeLabel(type); }
  QLabel* deltaTypeLabel() const { return m_references.deltaTypeLabel(); }
  // Keeps the view to two panes for good: the middle pane and its heading
  // go and the buttons become A and B. `movesReferenceButton` puts the left
  // button at the trailing end of its heading, beside the right one.
  void configureTwoPaneLayout(bool movesReferenceButton);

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

  // The synchronised scrolling: see PaneScrollSynchronizer.
  using ScrollDriver = PaneScrollSynchronizer::ScrollDriver;
  ScrollDriver scrollDriver() const { return m_scrolling.scrollDriver(); }
  MergeToolTextViewController* overridingScrollPositionDriver() const {
    return m_scrolling.overridingDriver();
  }
  void setOverridingScrollPositionDriver(MergeToolTextViewController* pane) {
    m_scrolling.setOverridingDriver(pane);
  }
  void updateScrollPositions(bool force) { m_scrolling.updateScrollPositions(force); }
  void refreshScrollPositions() { m_scrolling.refreshScrollPositions(); }
  double maximumPaneHeightDifference() const { return m_scrolling.maximumPaneHeightDifference(); }
  void scrollWheel(QWheelEvent* event) { m_scrolling.scrollWheel(event); }

  // The change and conflict steps: see ChangeNavigator.
  void nextChange(bool option = false) { m_navigator.nextChange(option); }
  void previousChange(bool option = false) { m_navigator.previousChange(option); }
  void nextConflict() { m_navigator.nextConflict(); }
  void previousConflict() { m_navigator.previousConflict(); }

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
  void updateScrollDriver(const QEvent& event, MergeToolTextViewController& pane) {
    m_scrolling.updateScrollDriver(event, pane);
  }
  MergeToolTextViewController* paneOf(const QObject* watched) const;
  void watchPane(MergeToolTextViewController& pane, bool watch);
  void fill(const SharedAttributedString& left, const SharedAttributedString& middle,
            const SharedAttributedString& right, const std::optional<QString>& path);
  void configurePane(MergeToolTextViewController& pane);
  void setThreePanes(bool three);
  std::vector<MergeToolTextViewController*> panes() const;
  void addCommands();
  void alignHeader();

  OneTwoWayTabViewController* m_tabs;
  Keel2ViewControllerDelegate* m_delegate = nullptr;
  PaneStyle m_style;
  bool m_dark = false;
  Keel2HUDView* m_hud;
  Keel2HeaderViewController* m_header;
  CompareReferences m_references;
  PaneScrollSynchronizer m_scrolling;
  ChangeNavigator m_navigator;
  bool m_keepsTwoPanes = false;
  std::unique_ptr<StaticMiniDiffManager> m_miniDiffs;
  std::unique_ptr<DynamicMiniDiffManager> m_dynamicMiniDiffs;
  // The merge the middle pane edits: a document's, or this view's own.
  QPointer<MergeModel> m_mergeModel;
  MergeModel* m_ownMergeModel = nullptr;
  platform::Subscription m_sideSwitchSink;
  platform::Subscription m_diffFontSink;
  QPointer<platform::ui::WindowController> m_windowController;
};

}  // namespace vantry
