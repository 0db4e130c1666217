/*
 * Holds one selected file and keeps the popup and the comparison in step with it. A popup choice
 * or a step to another file only stores a commit selection; the subscriptions made in
 * viewDidAppear bring selection changes back to setRelativePathAndDeltaType, which refills the
 * popup and reloads when the file really differs. File lists arrive through callbacks, and several
 * steps wait for a later turn of the main queue, so those closures hold the view by QPointer and
 * check it before use. Loading itself is left to a task, of which the view keeps the latest and
 * cancels the one before.
 */
#include "Keel2Kit/difftool/DiffToolViewController.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/compare/HUDState.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/difftool/DiffToolLoadTask.h"
#include "Keel2Kit/difftool/FileMenuItem.h"
#include "Keel2Kit/difftool/FilePopupButton.h"
#include "Utilities/PathText.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/WindowController.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>

namespace vantry {

using platform::ui::L;

namespace {

using List = Keel2BaseDocument::RelativePathsAndDeltaTypes;

// Paths can spell the same character in two ways: U+00E9 equals "e" followed by U+0301 once both
// are in form C. The plain comparison comes first, so equal strings skip the normalization.
bool sameText(const QString& a, const QString& b) {
  return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The first entry whose path is `path` under canonical equivalence.
std::optional<DiffToolViewController::Selection> entryFor(const List& list, const QString& path) {
  const auto found =
      std::ranges::find_if(list, [&](const auto& entry) { return sameText(entry.first, path); });
  if (found == list.end()) return std::nullopt;
  return DiffToolViewController::Selection{found->first, found->second};
}

std::optional<DiffToolViewController::Selection> firstEntry(const List& list) {
  if (list.empty()) return std::nullopt;
  return DiffToolViewController::Selection{list.front().first, list.front().second};
}

// Stands in for an absent selection wherever two selections are compared, so going from nullopt to
// this pair counts as no change.
const DiffToolViewController::Selection kNoSelection{std::nullopt, std::nullopt};

PlaceholderViewState noDifferences() {
  return {QStringLiteral("rectangle.dashed"), L("difftool.no-differences", "No Differences")};
}

// The popup's entries: all changed files, or the selected one alone when
// there are too many to list.
struct PopupEntries {
  std::vector<FileMenuItem> items;
  bool single = false;
};

// Up to 100 files are all listed. With 101 and a selected file among them, the result is that one
// entry with single set.
PopupEntries popupEntries(const std::vector<DeltaLite>& deltas, const std::optional<QString>& firstSelected,
                          const QString& workTree) {
  PopupEntries entries;
  auto item = [&](const DeltaLite& delta) {
    const QString relative = delta.displayPath();
    return FileMenuItem(addSubpath(workTree, relative), relative, delta.type);
  };
  if (deltas.size() > DiffToolViewController::kMaximumListedFiles) {
    // With nothing selected the first file stands in. A selected path that is not among the files
    // gives the end iterator, and the full list is built below despite its length.
    const auto found =
        firstSelected
            ? std::ranges::find_if(
                  deltas, [&](const DeltaLite& delta) { return delta.displayPath() == *firstSelected; })
            : deltas.begin();
    if (found != deltas.end()) {
      entries.items.push_back(item(*found));
      entries.single = true;
      return entries;
    }
  }
  entries.items.reserve(deltas.size());
  for (const DeltaLite& delta : deltas) entries.items.push_back(item(delta));
  return entries;
}

}  // namespace

DiffToolViewController::DiffToolViewController(QWidget* parent)
    : QWidget(parent), m_filePopup(new FilePopupButton(this)), m_placeholderState(noDifferences()) {
  setObjectName(QStringLiteral("DiffToolViewController"));
  // The placeholder and the compare view share the one cell; the
  // placeholder lies on top.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* placeholder = new PlaceholderView(m_placeholderState, this);
  placeholder->hide();
  layout->addWidget(placeholder, 0, 0);
  m_placeholder = placeholder;
  // The popup joins the header when the view first appears.
  m_filePopup->hide();
  m_filePopup->setFrame(false);
  m_filePopup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // QComboBox emits activated for a user's choice only, so filling the popup or setting its index
  // in code does not come back as a choice.
  connect(m_filePopup, qOverload<int>(&QComboBox::activated), this, [this] { popupDidChangeSelection(); });
  // Comes last because it adds to the grid layout and raises the placeholder, and both must exist
  // by then.
  installKeel2ViewController();
}

DiffToolViewController::~DiffToolViewController() {
  // Dropping the pointer would not stop a task that something else still holds, so it is cancelled
  // explicitly.
  if (m_task) m_task->cancel();
}

Keel2ViewController* DiffToolViewController::keel2ViewController() const { return m_keel2; }

bool DiffToolViewController::isShowingPlaceholder() const {
  // isHidden follows the explicit hide and show calls, so the answer does not depend on whether
  // the window itself is on screen.
  return m_placeholder && !m_placeholder->isHidden();
}

// ---- Look-ups -----------------------------------------------------------------

void DiffToolViewController::setWindowController(platform::ui::WindowController* controller) {
  linkWindowController(this, controller);
  if (m_keel2) m_keel2->setWindowController(controller);
}

std::shared_ptr<RepositoryController> DiffToolViewController::repositoryController() const {
  // The qualified name reaches the free function; unqualified, the lookup would stop at this
  // member.
  return vantry::repositoryController(static_cast<const QWidget*>(this));
}

// Null without a repository controller and also when its delegate is another kind of document, so
// callers check the result.
std::shared_ptr<Keel2BaseDocument> DiffToolViewController::document() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  return controller ? std::dynamic_pointer_cast<Keel2BaseDocument>(controller->delegate()) : nullptr;
}

ChangesetContext* DiffToolViewController::changesetContext() const { return vantry::changesetContext(this); }

bool DiffToolViewController::isInWindow() const {
  // A view without a parent is its own window(), which does not count as being in one.
  return window() != this && platform::ui::WindowController::of(window()) != nullptr;
}

void DiffToolViewController::beep() {
  QApplication::beep();
  Q_EMIT beeped();
}

void DiffToolViewController::withFileList(const std::shared_ptr<Keel2BaseDocument>& document,
                                          std::function<void(List)> done) const {
  document->relativePathsAndDeltaTypesLoadingIfNeeded(std::move(done));
}

// ---- View set-up ----------------------------------------------------------------

void DiffToolViewController::installKeel2ViewController() {
  auto* keel2 = new Keel2ViewController(this);
  static_cast<QGridLayout*>(layout())->addWidget(keel2, 0, 0);
  // A difftool compares two revisions, always side by side.
  keel2->configureTwoPaneLayout(true);
  platform::ui::Appearance& appearance = platform::ui::Appearance::shared();
  keel2->setAppearance(appearance.isDark());
  // The shared appearance outlives this view. With the compare view as receiver, Qt drops the
  // connection when that view is destroyed.
  connect(&appearance, &platform::ui::Appearance::changed, keel2, &Keel2ViewController::setAppearance);
  keel2->oneTwoWayTabViewController()->showSingleText(platform::AttributedString());
  keel2->setDelegate(this);
  Keel2HeaderViewController* header = keel2->headerViewController();
  header->swapStack()->show();
  header->swapButton()->setToolTip(L("difftool.swap-sides", "Swap Sides"));
  // The document swaps; the command finds it along the chain.
  QToolButton* swap = header->swapButton();
  connect(swap, &QToolButton::clicked, this, [swap] {
    platform::ui::CommandRouter::shared().send(
        {Keel2BaseDocument::kSwapSidesCommand, {}, platform::ui::currentModifiers()}, swap);
  });
  m_keel2 = keel2;
  // The compare view was added as a later child and so lies above the placeholder until this call.
  if (m_placeholder) m_placeholder->raise();
}

void DiffToolViewController::showPlaceholder() {
  m_placeholderState.text = L("difftool.no-differences", "No Differences");
  if (m_placeholder) {
    m_placeholder->show();
    m_placeholder->raise();
  }
  if (m_keel2) m_keel2->hide();
}

void DiffToolViewController::showDiff() {
  if (m_placeholder) m_placeholder->hide();
  if (m_keel2) m_keel2->show();
}

void DiffToolViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window shown again after being minimised is no new appearance.
  if (event->spontaneous()) return;
  viewWillAppear();
  viewDidAppear();
}

void DiffToolViewController::viewWillAppear() {
  // The popup moves only while this view is still its parent, so a later appearance does not
  // insert it again once the heading has taken it over.
  if (m_filePopup->parentWidget() == this && m_keel2) {
    m_keel2->headerViewController()->heading(Side::left)->insertWidget(0, m_filePopup);
    m_filePopup->show();
  }
}

void DiffToolViewController::viewDidAppear() {
  const QPointer<DiffToolViewController> self(this);
  const std::shared_ptr<Keel2BaseDocument> found = document();
  // The old subscriptions go first, so none to an earlier document stays behind when no document
  // is found now.
  m_documentPathspecSink.reset();
  m_relativePathsSink.reset();
  if (found) {
    m_documentPathspecSink = publishers::throttle(found->pathspecPublisher(), kDocumentThrottle)
                                 .subscribe([self](const QStringList&) {
                                   // Put off to a later turn, so that the document is read after
                                   // the publishing call has returned.
                                   platform::DispatchQueue::main().async([self] {
                                     if (self) self->resolveRelativePathAndDeltaType([](Selection) {});
                                   });
                                 });
    m_relativePathsSink =
        publishers::throttle(found->relativePathsAndDeltaTypesPublisher(), kDocumentThrottle)
            .subscribe([self](const std::optional<List>& list) {
              if (self) self->fileListDidChange(list);
            });
  }
  m_fileSelectionSink.reset();
  m_historySelectionSink.reset();
  if (ChangesetContext* context = changesetContext()) {
    m_fileSelectionSink = context->commitRelativePathsPublisher().subscribe([self](const QStringList& paths) {
      if (self) self->fileSelectionDidChange(paths);
    });
    m_historySelectionSink = context->selectedChangesetsPublisher().subscribe([self](const auto&) {
      if (self) self->changesetSelectionDidChange();
    });
  }
  updateFilePopup();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (auto* repositoryDocument =
          controller ? dynamic_cast<RepositoryDocument*>(controller->delegate().get()) : nullptr) {
    // The map handed over holds the commit key alone, with an empty list when no file is selected.
    const std::optional<QString> path =
        m_relativePathAndDeltaType ? m_relativePathAndDeltaType->first : std::nullopt;
    SelectedRelativePaths paths;
    paths[DiffContext::commit] = path ? QStringList{*path} : QStringList{};
    repositoryDocument->setSelectedRelativePaths(std::move(paths));
  }
  showDiff();
  // Storing a selection reloads only when it differs, so a file that stayed the same while the
  // view was away has to be loaded here.
  reload();
}

// ---- Options and the texts --------------------------------------------------

void DiffToolViewController::setIgnoreWhitespace(bool ignore) {
  m_ignoreWhitespace = ignore;
  Q_EMIT ignoreWhitespaceChanged(ignore);
}

void DiffToolViewController::attributedStringsProvider(bool ignoreWhitespace,
                                                       Keel2BaseDocument::ProviderCompletion done) {
  const std::shared_ptr<Keel2BaseDocument> found = document();
  if (!found) {
    // The completion is called here too, so that a caller waiting for the texts gets its answer.
    done(nullptr);
    return;
  }
  found->attributedStringsProvider(ignoreWhitespace, std::move(done));
}

// ---- The selected file ----------------------------------------------------------

void DiffToolViewController::setRelativePathAndDeltaType(std::optional<Selection> selection) {
  // The old value is moved out and the member overwritten at once, so selectionDidChange finds the
  // new selection in the member and the old one in its argument.
  const std::optional<Selection> previous = std::move(m_relativePathAndDeltaType);
  m_relativePathAndDeltaType = std::move(selection);
  selectionDidChange(previous);
}

void DiffToolViewController::selectionDidChange(const std::optional<Selection>& previous) {
  const Selection before = previous.value_or(kNoSelection);
  const Selection now = m_relativePathAndDeltaType.value_or(kNoSelection);
  // The path counts as changed when it appears, disappears or differs beyond its Unicode form. The
  // same path with another change type still passes the test below, since the comparison to show
  // may differ.
  const bool pathChanged = before.first.has_value() != now.first.has_value() ||
                           (before.first && !sameText(*before.first, *now.first));
  if (!pathChanged && before.second == now.second) return;
  updateFilePopup();
  reload();
}

void DiffToolViewController::resolveRelativePathAndDeltaType(SelectionCompletion done) {
  // A selection with both parts is answered at once, without asking for the document's list. One
  // with a part missing is worked out below.
  if (m_relativePathAndDeltaType && m_relativePathAndDeltaType->first && m_relativePathAndDeltaType->second) {
    done(*m_relativePathAndDeltaType);
    return;
  }
  const std::optional<QString> wanted = commitSelection();
  const std::shared_ptr<Keel2BaseDocument> found = document();
  if (!found) {
    setRelativePathAndDeltaType(std::nullopt);
    done(kNoSelection);
    return;
  }
  const QPointer<DiffToolViewController> self(this);
  withFileList(found, [self, wanted, done = std::move(done)](const List& list) {
    // The view may be gone when the list comes; the completion still runs, with no selection.
    if (!self) return done(kNoSelection);
    // The first file is taken only when none was wanted. For a list of a.c and c.c, a wanted b.c
    // gives no selection, while no wish at all gives a.c.
    self->setRelativePathAndDeltaType(wanted ? entryFor(list, *wanted) : firstEntry(list));
    done(self->m_relativePathAndDeltaType.value_or(kNoSelection));
  });
}

void DiffToolViewController::fileListDidChange(const std::optional<List>& list) {
  if (!isInWindow()) return;
  if (!list) {
    // Not worked out yet, which is not an empty list: the popup lists the
    // files again and the selection stays as the commit selection has it.
    updateFilePopup();
    resolveRelativePathAndDeltaType([](Selection) {});
    return;
  }
  // A list that is known selects its first file, whatever was selected before; an empty list
  // clears the selection.
  setRelativePathAndDeltaType(firstEntry(*list).value_or(kNoSelection));
}

void DiffToolViewController::fileSelectionDidChange(const QStringList& paths) {
  const QPointer<DiffToolViewController> self(this);
  platform::DispatchQueue::main().async([self, paths] {
    if (!self) return;
    if (paths.isEmpty()) return self->setRelativePathAndDeltaType(kNoSelection);
    const std::shared_ptr<Keel2BaseDocument> found = self->document();
    if (!found) return self->setRelativePathAndDeltaType(kNoSelection);
    // Of several selected paths only the first is shown. Its change type comes from the list, so a
    // path the list lacks leaves no file selected.
    self->withFileList(found, [self, path = paths.front()](const List& list) {
      if (self) self->setRelativePathAndDeltaType(entryFor(list, path).value_or(kNoSelection));
    });
  });
}

void DiffToolViewController::changesetSelectionDidChange() {
  const std::shared_ptr<Keel2BaseDocument> found = document();
  if (!isInWindow() || !found) return;
  // Remembered before the list is dropped below, because dropping it can set off
  // fileListDidChange, which may replace the selection.
  const std::optional<QString> remembered =
      m_relativePathAndDeltaType ? m_relativePathAndDeltaType->first : std::nullopt;
  // With the stored list gone, withFileList has to work out a new one for the changesets now
  // selected.
  found->setRelativePathsAndDeltaTypes(std::nullopt);
  const QPointer<DiffToolViewController> self(this);
  platform::DispatchQueue::main().async([self, remembered, found] {
    if (!self) return;
    self->withFileList(found, [self, remembered](const List& list) {
      if (!self) return;
      // The file stays when the new comparison still has it.
      const std::optional<Selection> kept = remembered ? entryFor(list, *remembered) : std::nullopt;
      // With b.c remembered, a new list of a.c and b.c keeps b.c, a list of a.c and c.c falls back
      // to a.c, and an empty one clears the selection.
      self->setRelativePathAndDeltaType(kept ? kept : firstEntry(list).value_or(kNoSelection));
    });
  });
}

// ---- Reload and the file popup ----------------------------------------------

void DiffToolViewController::reload() {
  // Cancelled before the checks below, so that a load of a file no longer selected stops even when
  // no other load follows.
  if (m_task) m_task->cancel();
  const Selection selection = m_relativePathAndDeltaType.value_or(kNoSelection);
  // A cancelled load leaves the indicator to the next one: with none to
  // come, it goes off here.
  if (!selection.first || !selection.second || !isInWindow()) {
    m_keel2->hud()->state().setLoading(false);
    return;
  }
  m_keel2->hud()->state().setLoading(true);
  m_task = DiffToolLoadTask::start(*this, *selection.first);
}

void DiffToolViewController::updateFilePopup() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  // Without a repository there is no work tree to build full paths from, and the popup keeps the
  // entries it has.
  if (!repository) return;
  const QString workTree = repository->url().toLocalFile();
  const auto fill = [self = QPointer<DiffToolViewController>(this),
                     workTree](const std::vector<DeltaLite>& deltas) {
    if (!self) return;
    // The selection as it is once the list has come, not as it was when it
    // was asked for: a file chosen meanwhile stays chosen.
    const std::optional<QString> firstSelected = self->commitSelection();
    FilePopupButton* popup = self->m_filePopup;
    PopupEntries entries = popupEntries(deltas, firstSelected, workTree);
    popup->setItems(std::move(entries.items));
    if (firstSelected) {
      popup->selectRelativePath(*firstSelected);
    } else if (self->isInWindow() && popup->count() > 0) {
      // A window that had no selection takes the first file, unless one is
      // chosen before that turn comes.
      const QSignalBlocker quiet(popup);
      popup->setCurrentIndex(0);
      platform::DispatchQueue::main().async([self] {
        if (self && !self->commitSelection()) self->applyFilePopupSelection();
      });
    }
    popup->setSingleMode(entries.single);
  };
  const std::shared_ptr<RepositoryDocument> repositoryDocument =
      std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate());
  if (!repositoryDocument) {
    // Another kind of document has no changed files to offer here, so the popup is emptied.
    fill({});
    return;
  }
  repositoryDocument->loadSelectedDeltas(fill);
}

std::optional<QString> DiffToolViewController::commitSelection() const {
  const ChangesetContext* context = changesetContext();
  // value() gives an empty list when the map has no entry for the commit context, so a missing
  // entry and an empty one both mean no selection.
  const QStringList paths =
      context ? context->selectedRelativePaths().value(DiffContext::commit) : QStringList();
  if (paths.isEmpty()) return std::nullopt;
  return paths.front();
}

void DiffToolViewController::popupDidChangeSelection() {
  const QPointer<DiffToolViewController> self(this);
  // The popup is read when that turn comes, so after several quick choices the last one counts.
  platform::DispatchQueue::main().async([self] {
    if (self) self->applyFilePopupSelection();
  });
}

void DiffToolViewController::applyFilePopupSelection() {
  ChangesetContext* context = changesetContext();
  if (!context) return;
  const FileMenuItem* item = m_filePopup->selectedItem();
  // The whole map is copied and one key replaced, which keeps the selections of the other
  // contexts. The shown file is not set here: it follows through the subscription to the context.
  SelectedRelativePaths paths = context->selectedRelativePaths();
  paths[DiffContext::commit] = item ? QStringList{item->relativePath()} : QStringList{};
  context->setSelectedRelativePaths(std::move(paths));
}

void DiffToolViewController::toggleIgnoreWhitespace() {
  // The option has to change before the reload, because the load reads it when it asks for the
  // texts.
  setIgnoreWhitespace(!m_ignoreWhitespace);
  reload();
}

// ---- File navigation ----------------------------------------------------------

void DiffToolViewController::goToNextFile() {
  // Clears a request left by an earlier step back, so that the file reached by going forward does
  // not open at its last change.
  m_didRequestPreviousDocument = false;
  moveFile(true);
}

void DiffToolViewController::goToPreviousFile() { moveFile(false); }

void DiffToolViewController::moveFile(bool forward) {
  const std::shared_ptr<Keel2BaseDocument> found = document();
  if (!found) return beep();
  const QPointer<DiffToolViewController> self(this);
  withFileList(found, [self, found, forward](const List& list) {
    if (!self) return;
    if (list.empty()) return self->beep();
    // Read and written under the one key the popup and the subscriptions
    // use, so that every move changes what is shown.
    const QStringList selected = found->selectedRelativePaths().value(DiffContext::commit);
    const auto current = selected.isEmpty() ? list.end() : std::ranges::find_if(list, [&](const auto& entry) {
      return entry.first == selected.front();
    });
    // Without a current file in the list, going forward starts at the first entry and going back
    // at the last. The list is not empty here, so size() - 1 cannot wrap around.
    std::size_t target = forward ? 0 : list.size() - 1;
    if (current != list.end()) {
      const std::size_t position = std::size_t(current - list.begin());
      // In a list of three, position 1 moves to 2 or 0, while going forward from 2 or back from 0
      // beeps and leaves the selection alone. Testing before the subtraction keeps the unsigned
      // position from wrapping below zero.
      if (forward ? position + 1 >= list.size() : position == 0) return self->beep();
      target = forward ? position + 1 : position - 1;
    }
    SelectedRelativePaths paths = found->selectedRelativePaths();
    paths[DiffContext::commit] = QStringList{list[target].first};
    found->setSelectedRelativePaths(std::move(paths));
    // Set only once the move is made, so a refused step back leaves no request behind. It is still
    // in time, since fileSelectionDidChange acts on a later turn of the main queue.
    if (!forward) self->m_didRequestPreviousDocument = true;
    if (Keel2ViewController* keel2 = self->m_keel2)
      keel2->hud()->state().show(forward ? HUDState::Type::goToNextFile : HUDState::Type::goToPreviousFile);
  });
}

bool DiffToolViewController::takeOpensAtLastChange() const {
  // The answer is read before the flag is cleared, so a second call gives false until another step
  // back succeeds.
  const bool opensAtLast = m_didRequestPreviousDocument;
  m_didRequestPreviousDocument = false;
  return opensAtLast;
}

}  // namespace vantry
