#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitKit/document/PlaceholderView.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "platform/Subscription.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform::ui {
class WindowController;
}

namespace vantry {

class ChangesetContext;
class DiffToolLoadTask;
class FilePopupButton;
class Keel2ViewController;
class RepositoryController;

// The content of a difftool or revision-diff window: the compare view of
// one file pair, the "No Differences" placeholder over it, and the file
// popup in the left heading. It keeps the window's selected file in step
// with the document's file list and with the changeset context's file and
// changeset selections; every change of the selected file rebuilds the
// popup and loads the pair. The file selection is read and written under
// the commit context only, whatever the document's current context, so
// that the popup, file navigation and the subscriptions agree. The
// document is looked up again at each use, through the window controller
// that built the view when one handed itself in. Main thread only.
class DiffToolViewController : public QWidget, public Keel2ViewControllerDelegate {
  Q_OBJECT

 public:
  // A selected file: its path relative to the work tree and its change
  // type. None, and (none, none), both mean that no file is selected.
  using Selection = std::pair<std::optional<QString>, std::optional<DeltaType>>;
  using SelectionCompletion = std::function<void(Selection)>;

  // More changed files than this and the popup lists the selected one only.
  static constexpr std::size_t kMaximumListedFiles = 100;
  // The document's path filter and file list reach the view at most once
  // per interval.
  static constexpr std::chrono::milliseconds kDocumentThrottle{100};

  explicit DiffToolViewController(QWidget* parent = nullptr);
  ~DiffToolViewController() override;

  FilePopupButton* filePopup() const { return m_filePopup; }
  Keel2ViewController* keel2ViewController() const;
  PlaceholderView* placeholder() const { return m_placeholder; }
  const PlaceholderViewState& placeholderState() const { return m_placeholderState; }
  // Whether the placeholder covers the compare view.
  bool isShowingPlaceholder() const;

  // Read by each load when it asks for the texts. Setting it does not
  // reload; it announces the change so that toolbars revalidate.
  bool ignoreWhitespace() const { return m_ignoreWhitespace; }
  void setIgnoreWhitespace(bool ignore);

  std::optional<Selection> relativePathAndDeltaType() const { return m_relativePathAndDeltaType; }
  // A store that changes the path, or the change type of the same path,
  // rebuilds the popup and reloads.
  void setRelativePathAndDeltaType(std::optional<Selection> selection);
  // The selected file, worked out from the commit selection and the
  // document's list when the value lacks a path or a change type.
  void resolveRelativePathAndDeltaType(SelectionCompletion done);

  // The document's texts of the selected file; none when there is no
  // document or nothing to compare.
  void attributedStringsProvider(bool ignoreWhitespace, Keel2BaseDocument::ProviderCompletion done);

  void showPlaceholder();
  void showDiff();

  // Run when the view comes on screen in its window (each time): the popup
  // joins the header, then the subscriptions are made anew, the selection
  // is written back into the document and the selected file reloads.
  void viewWillAppear();
  void viewDidAppear();

  // Starts the load of the selected file, cancelling the running one;
  // nothing without a path and a change type or outside a window.
  void reload();
  DiffToolLoadTask* task() const { return m_task.get(); }
  // Refills the popup from the document's changed files.
  void updateFilePopup();
  // The popup's choice becomes the commit selection on a later turn of the
  // main queue.
  void popupDidChangeSelection();
  void applyFilePopupSelection();
  void toggleIgnoreWhitespace();

  // The next or previous file of the document's list becomes the commit
  // selection; past either end, or without a document or files, a beep.
  void goToNextFile() override;
  void goToPreviousFile() override;
  // Whether the next load opens at its last change; taking clears it.
  bool takeOpensAtLastChange() const override;
  bool didRequestPreviousDocument() const { return m_didRequestPreviousDocument; }
  bool isMerge() const override { return false; }
  bool changesFilesAtEnds() const override { return true; }

  // Handed in once by the window controller that builds the view: the
  // look-ups of this view and of its compare view answer from it.
  void setWindowController(platform::ui::WindowController* controller);
  std::shared_ptr<RepositoryController> repositoryController() const;
  // The delegate of the window's repository controller when it is one of
  // the kit's documents.
  std::shared_ptr<Keel2BaseDocument> document() const;
  ChangesetContext* changesetContext() const;
  // In a window that has a window controller.
  bool isInWindow() const;

 Q_SIGNALS:
  void ignoreWhitespaceChanged(bool ignore);
  // A load ended that no later reload replaced.
  void loadDidFinish();
  // A navigation or choice that could not be made.
  void beeped();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void beep();
  // The first path selected under the commit context.
  std::optional<QString> commitSelection() const;
  void installKeel2ViewController();
  // The document's list: the stored one, else one worked out now (not
  // stored).
  void withFileList(const std::shared_ptr<Keel2BaseDocument>& document,
                    std::function<void(Keel2BaseDocument::RelativePathsAndDeltaTypes)> done) const;
  void selectionDidChange(const std::optional<Selection>& previous);
  void moveFile(bool forward);
  void fileListDidChange(const std::optional<Keel2BaseDocument::RelativePathsAndDeltaTypes>& list);
  void fileSelectionDidChange(const QStringList& paths);
  void changesetSelectionDidChange();

  FilePopupButton* m_filePopup;
  bool m_ignoreWhitespace = false;
  QPointer<PlaceholderView> m_placeholder;
  Keel2ViewController* m_keel2 = nullptr;
  std::optional<platform::Subscription> m_documentPathspecSink;
  std::optional<platform::Subscription> m_relativePathsSink;
  std::shared_ptr<DiffToolLoadTask> m_task;
  std::optional<Selection> m_relativePathAndDeltaType;
  PlaceholderViewState m_placeholderState;
  std::optional<platform::Subscription> m_fileSelectionSink;
  std::optional<platform::Subscription> m_historySelectionSink;
  // Taking the flag clears it, also through the delegate's const answer.
  mutable bool m_didRequestPreviousDocument = false;
};

}  // namespace vantry
