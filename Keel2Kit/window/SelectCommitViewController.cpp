/*
 * Runs the sheet in which a second changeset is picked for comparison with the document's own.
 * Each appearance makes sure that the context has a commit list, attaches the search field and
 * subscribes anew to the picked changesets, which drive the Compare button. Comparing gathers both
 * changesets, a path and the repository's URL, closes the sheet and opens the comparison;
 * cancelling just closes it. The context, document and controller are looked up from the widget at
 * each use, not stored.
 */
#include "Keel2Kit/window/SelectCommitViewController.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/search/SearchField.h"
#include "Keel2Kit/documents/ChangesetComparison.h"
#include "Keel2Kit/window/ChangesetViewProvider.h"
#include "Keel2Kit/window/SelectCommitHeaderView.h"
#include "Keel2Kit/window/SelectCommitSplitViewController.h"
#include "Keel2Kit/window/SelectCommitWindow.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantry {

namespace {

constexpr int kMargin = 12;

// Whatever is neither a commit nor a stash counts as the working copy here.
bool isWorkingCopy(const Changeset& changeset) { return !changeset.isCommitOrStash(); }

// None for a missing changeset, a working copy, a changeset without a commit or an invalid date;
// comparisonOrder() then does not sort the pair by time.
std::optional<QDateTime> commitTime(const std::optional<Changeset>& changeset) {
  if (!changeset || !changeset->isCommitOrStash()) return std::nullopt;
  const std::optional<Commit> commit = changeset->commit();
  if (!commit) return std::nullopt;
  const QDateTime date = commit->date();
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

SelectCommitViewController::SelectCommitViewController(QWidget* parent)
    : QWidget(parent),
      m_contentViewController(new SelectCommitSplitViewController),
      m_stackView(new QVBoxLayout(this)),
      m_headerStackView(new QHBoxLayout),
      m_compareButton(new QPushButton(platform::ui::L("commit-chooser.compare", "Compare"), this)),
      m_cancelButton(new QPushButton(platform::ui::L("common.cancel", "Cancel"), this)),
      m_searchField(new SearchField(this)) {
  setObjectName(QStringLiteral("SelectCommitView"));
  m_stackView->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  // The header layout was made without a parent and gets one here. It stays empty until
  // makeHeader() fills it on the first appearance.
  m_stackView->addLayout(m_headerStackView);
  m_stackView->addWidget(m_searchField);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancelButton);
  buttons->addWidget(m_compareButton);
  m_stackView->addLayout(buttons);
  m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
  m_cancelButton->setShortcut(QKeySequence(Qt::Key_Escape));
  m_compareButton->setObjectName(QStringLiteral("CompareButton"));
  m_compareButton->setDefault(true);
  // Stays disabled until updateCompareButton() finds a pick that can be compared.
  m_compareButton->setEnabled(false);
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  connect(m_compareButton, &QPushButton::clicked, this, [this] { compare(); });
  viewDidLoad();
}

SelectCommitViewController::~SelectCommitViewController() = default;

void SelectCommitViewController::viewDidLoad() {
  // The stack holds the header at 0, the search field at 1 and the buttons at 2, so inserting at 2
  // puts the split view between field and buttons. Its stretch of 1 gives it the spare height.
  m_stackView->insertWidget(2, m_contentViewController, 1);
  m_searchField->hide();
}

void SelectCommitViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored, and must not repeat the work of an appearance.
  if (!event->spontaneous()) viewWillAppear();
}

void SelectCommitViewController::viewWillAppear() {
  ChangesetContext* context = changesetContext(this);
  // Made only when missing, so a later appearance keeps the list that is there.
  if (context && !context->commitList()) context->makeCommitList();
  if (auto* sheet = qobject_cast<SelectCommitWindow*>(window()))
    m_searchField->attach(sheet->sharedSearchClient(), sheet);

  // The old subscription goes first, so repeated appearances never leave two, and none remains if
  // the context is gone.
  m_commitSelectionListener.reset();
  if (context) {
    // Selections may be published from any thread: the button follows on
    // a later turn of the main queue.
    const QPointer<SelectCommitViewController> self(this);
    m_commitSelectionListener =
        context->selectedChangesetsPublisher().subscribe([self](const std::vector<Changeset>&) {
          platform::DispatchQueue::main().async([self] {
            // Tested on the main queue, as the view may be destroyed between the publishing and
            // this turn.
            if (self) self->updateCompareButton();
          });
        });
  }
  // Brings the button in line with the present selection at once, without waiting for a published
  // change.
  updateCompareButton();
  // The pointer doubles as the made-once flag; without the test each appearance would insert
  // another heading.
  if (!m_headerCommitView) makeHeader();
}

void SelectCommitViewController::makeHeader() {
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
  const std::optional<Changeset> first = document ? document->firstChangeset() : std::nullopt;
  // Left empty for a working copy, which makes the heading turn to the provider's view.
  const std::optional<Commit> commit = first && first->isCommitOrStash() ? first->commit() : std::nullopt;
  // Null when there is no document or when it is not a provider. The heading uses the pointer only
  // inside its constructor, while `document` still keeps the object alive.
  auto* provider = dynamic_cast<ChangesetViewProvider*>(document.get());
  m_headerCommitView = new SelectCommitHeaderView(commit, controller, true, provider);
  // The heading gives way before the title when the sheet is narrow.
  m_headerCommitView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_headerStackView->insertWidget(0, m_headerCommitView, 1);
}

void SelectCommitViewController::updateCompareButton() {
  const ChangesetContext* context = changesetContext(this);
  const std::optional<Changeset> picked = context ? context->firstChangeset() : std::nullopt;
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
  const std::optional<Changeset> own = document ? document->firstChangeset() : std::nullopt;
  // A pick equal to the document's own changeset is refused, as there would be nothing to compare.
  // If the document has none, a pick alone is enough.
  m_compareButton->setEnabled(picked && (!own || *picked != *own));
}

void SelectCommitViewController::endSheet() {
  // Does nothing while this view is not inside a SelectCommitWindow.
  if (auto* sheet = qobject_cast<SelectCommitWindow*>(window())) sheet->endSheet();
}

void SelectCommitViewController::cancel() { endSheet(); }

// Puts the older changeset first and a working copy last. With `a` from 12:00 and `b` from 09:00
// the result is {b, a}; equal times keep the given order. A working copy has no time, so the first
// test passes it by and the second moves it back: {working copy, commit} becomes {commit, working
// copy}.
std::pair<std::optional<Changeset>, std::optional<Changeset>> SelectCommitViewController::comparisonOrder(
    std::optional<Changeset> a, std::optional<Changeset> b) {
  const std::optional<QDateTime> timeA = commitTime(a);
  const std::optional<QDateTime> timeB = commitTime(b);
  if (timeA && timeB && *timeB < *timeA) std::swap(a, b);
  if (a && isWorkingCopy(*a)) std::swap(a, b);
  return {std::move(a), std::move(b)};
}

void SelectCommitViewController::compare() {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
  const ChangesetContext* context = changesetContext(this);
  // The document's changeset goes in first and the picked one second, but the names `a` and `b` no
  // longer tell them apart after the ordering.
  auto [a, b] = comparisonOrder(document ? document->firstChangeset() : std::nullopt,
                                context ? context->firstChangeset() : std::nullopt);
  std::optional<QString> selectedPath;
  if (context) {
    // Only the first of the paths selected in the commit's diff is handed on; with none selected
    // the comparison gets no path.
    const QStringList paths = context->selectedRelativePaths().value(DiffContext::commit);
    if (!paths.isEmpty()) selectedPath = paths.front();
  }
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  // A missing controller or repository is allowed for at each step and leads to a comparison
  // without a URL.
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  const std::optional<QUrl> url = repository ? std::optional(repository->url()) : std::nullopt;
  // The sheet goes first; what is needed of it was read above.
  endSheet();
  openChangesetComparison(url, a, b, selectedPath, {});
}

}  // namespace vantry
