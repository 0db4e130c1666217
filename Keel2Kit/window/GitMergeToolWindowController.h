#pragma once

#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "platform/BackgroundLoad.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/ui/document/WindowController.h"

#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace vantry {

class Keel2MergeDocument;
class MergeToolToolbarController;
class MergeToolWindow;
class RefNameLabel;
class Repository;

// The window of one conflicted file of a git mergetool session, in three
// panes: ours on the left, the editable merged result in the middle,
// theirs on the right. It loads the three texts through the merge engine,
// shows which branches and tags point at the two sides and how many
// conflicts the user has not touched yet, and tells its document whether
// the texts loaded, the conflict counts after every change, and how to get
// the merged result's bytes. Main thread only.
class GitMergeToolWindowController : public platform::ui::WindowController,
                                     public MergeToolWindowController,
                                     public Keel2ViewControllerDelegate {
  Q_OBJECT

 public:
  enum class RefsKind { localBranch, remoteBranch, tag };
  static constexpr std::size_t kRefsKindCount = 3;

  GitMergeToolWindowController();
  ~GitMergeToolWindowController() override;

  MergeToolWindow* mergeToolWindow() const;
  MergeToolToolbarController* toolbarController() const { return m_toolbarController; }
  QLabel* untouchedCountLabel() const { return m_untouchedCountLabel; }
  QLabel* conflictSymbolView() const { return m_conflictSymbolView; }
  // The labels of ours (the left side) and theirs (the right).
  RefNameLabel* refsLabel(Side side, RefsKind kind) const { return m_refsLabels[side][std::size_t(kind)]; }

  // Conflicts of the loaded merge that the user has not touched; the
  // publisher sends the current value on subscription and every assignment.
  int untouchedCount() const { return m_untouchedCount.value(); }
  platform::Publisher<int> untouchedCountPublisher() const { return m_untouchedCount.publisher(); }
  int conflictCount() const { return m_conflictCount; }
  // A different value refreshes the counter.
  void setConflictCount(int count);
  // The touched conflicts of the middle pane; 0 without one.
  int touchedConflictCount() const;
  // The symbol the counter shows: "triangle.fill" or "checkmark".
  QString conflictSymbolName() const { return m_conflictSymbolName; }
  // Recomputes the untouched count, the counter, its symbol and tooltip,
  // and tells the document.
  void updateUntouchedCountDisplay();
  // The notice of the sides' encodings the window shows under the panes;
  // hidden when the sides agree.
  QLabel* encodingNoticeLabel() const { return m_encodingNoticeLabel; }

  // Builds the three texts and fills the panes; a merge that cannot be
  // built is shown as an error and reported to the document as not loaded.
  // `done` (may be empty) runs once the panes were filled or the error
  // shown.
  void loadTexts(std::function<void()> done = {});
  bool isLoading() const { return m_load.isRunning(); }
  // The merged file relative to its repository's folder; empty when it
  // lies outside or a link is missing.
  QString mergedFileRelativePath() const;
  // The history link of the merged file (the toolbar's file-history item
  // opens it); none without a file, a repository folder or a link.
  std::optional<QUrl> fileHistoryLink() const;
  // Asks the shared document controller to open it; the outcome is the
  // controller's.
  void openFileHistory();

  // MergeToolWindowController
  Keel2ViewController* keel2ViewController() const override;
  Encoding outputEncoding() const override { return m_outputEncoding; }
  void setOutputEncoding(Encoding encoding) override { m_outputEncoding = std::move(encoding); }
  // From the file's "eol" attribute, else from most of its lines.
  bool isCRLF() const override;
  bool isGitMergeTool() const override { return true; }

  // Keel2ViewControllerDelegate
  bool isMerge() const override { return true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Keel2MergeDocument* mergeDocument() const;
  std::shared_ptr<Repository> repository() const;
  void buildToolbar();
  void buildHeader();
  void placeMiddleStack();
  // `mergedFile`: the work tree's file as the load read it, none when it
  // could not be read.
  void finishLoad(std::optional<MergeToolAttributedStrings> result,
                  const std::optional<QByteArray>& mergedFile = std::nullopt);
  void showSides(const Repository& repository);
  // The reference labels name what they find when told their commit: they
  // are told again whenever the references change.
  void followReferences();
  void followMiddlePane();
  void presentLoadError();
  void updateEncodingNotice();

  // A child of this controller.
  MergeToolToolbarController* m_toolbarController = nullptr;
  QLabel* m_untouchedCountLabel;
  QLabel* m_conflictSymbolView;
  QLabel* m_encodingNoticeLabel;
  QWidget* m_middleStack = nullptr;
  SideArray<std::array<RefNameLabel*, kRefsKindCount>> m_refsLabels{};
  std::optional<platform::Subscription> m_referencesFollower;
  platform::Published<int> m_untouchedCount{0};
  int m_conflictCount = 0;
  QString m_conflictSymbolName;
  Encoding m_outputEncoding = Encoding::utf8();
  std::vector<std::function<void()>> m_loadWaiters;
  // The middle pane whose touches and edits are followed; edits count only
  // once its texts were filled.
  QPointer<QObject> m_followedPane;
  bool m_countsEdits = false;
  // Last: destroyed first, it stops the load before the rest goes.
  platform::BackgroundLoad m_load{this};
};

// The stylings of the counter's symbol, for its two states.
struct ConflictSymbolStyle {
  QString symbol;
  bool bold = false;
  bool conflictColour = false;
};
ConflictSymbolStyle conflictSymbolStyle(int untouchedCount);

}  // namespace vantry
