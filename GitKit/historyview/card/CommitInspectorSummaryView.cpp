/*
 * Builds the card once in the constructor and afterwards refills it from the model. reload() reads
 * the changeset and the commit, shows or hides the title and committer blocks, and passes the
 * commit on to the references and id rows. The person views stay for the card's whole life, while
 * the references row and the id rows are deleted and created again, but only when what they show
 * has changed. The badge lies in a layer over the rows and can be refreshed without touching them.
 */
#include "GitKit/historyview/card/CommitInspectorSummaryView.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/card/AuthorView.h"
#include "GitKit/historyview/card/RefsView.h"
#include "GitKit/historyview/card/SHAView.h"
#include "GitKit/historyview/card/SummaryCardStyle.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;

namespace {

constexpr int kTitleGap = 2;
constexpr int kCommitterGap = 10;
constexpr int kReferencesGap = 8;
constexpr int kReferencesTopPadding = 6;
constexpr int kReferencesBottomPadding = 10;
constexpr int kBadgeSize = 16;

QWidget* gap(int height, QWidget* parent) {
  auto* spacer = new QWidget(parent);
  spacer->setFixedHeight(height);
  return spacer;
}

// The title of a person row, starting where the texts beside the avatar do.
QWidget* titleRow(const QString& text, QLabel** label, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // With the layout's own spacing at zero, this alone sets the indent: the avatar column's width
  // plus 8 pixels.
  layout->addSpacing(summaryCard::kAvatarColumnWidth + 8);
  *label = new QLabel(text, row);
  QFont font = summaryCard::headlineFont(row);
  font.setCapitalization(QFont::SmallCaps);
  (*label)->setFont(font);
  summaryCard::setSecondaryText(*label);
  layout->addWidget(*label, 1);
  return row;
}

}  // namespace

CommitInspectorSummaryView::CommitInspectorSummaryView(CommitInspectorSummaryViewModel* model,
                                                       QWidget* parent)
    : QWidget(parent), m_model(model) {
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  //: Title above the author of a commit whose committer is someone else.
  m_authorTitleBlock = new QWidget(content);
  auto* authorTitleLayout = new QVBoxLayout(m_authorTitleBlock);
  authorTitleLayout->setContentsMargins(0, 0, 0, 0);
  authorTitleLayout->setSpacing(0);
  authorTitleLayout->addWidget(
      titleRow(L("commit-summary.author", "Author"), &m_authorTitle, m_authorTitleBlock));
  authorTitleLayout->addWidget(gap(kTitleGap, m_authorTitleBlock));
  column->addWidget(m_authorTitleBlock);

  m_authorView = new AuthorView(content);
  column->addWidget(m_authorView);

  m_committerBlock = new QWidget(content);
  auto* committerLayout = new QVBoxLayout(m_committerBlock);
  committerLayout->setContentsMargins(0, 0, 0, 0);
  committerLayout->setSpacing(0);
  // The gaps are children of the block, so hiding the block also gives back their height and
  // leaves no hole above the references.
  committerLayout->addWidget(gap(kCommitterGap, m_committerBlock));
  QLabel* committerTitle = nullptr;
  //: Title above the person who committed a commit written by someone else.
  committerLayout->addWidget(
      titleRow(L("commit-summary.committer", "Committer"), &committerTitle, m_committerBlock));
  committerLayout->addWidget(gap(kTitleGap, m_committerBlock));
  m_committerView = new AuthorView(m_committerBlock);
  committerLayout->addWidget(m_committerView);
  column->addWidget(m_committerBlock);

  // Holds the place between the committer and the ids; it stays empty until reloadReferences()
  // puts a row into it.
  m_referencesSlot = new QVBoxLayout();
  m_referencesSlot->setContentsMargins(0, kReferencesTopPadding, 0, kReferencesBottomPadding);
  column->addLayout(m_referencesSlot);
  m_referencesGap = gap(kReferencesGap, content);
  column->addWidget(m_referencesGap);

  m_ids = new QWidget(content);
  m_idsLayout = new QVBoxLayout(m_ids);
  m_idsLayout->setContentsMargins(0, 0, 0, 0);
  m_idsLayout->setSpacing(0);
  column->addWidget(m_ids);
  // Takes up surplus height, so the rows stay together at the top.
  column->addStretch(1);

  m_badge = new QLabel(this);
  m_badge->setFixedSize(kBadgeSize, kBadgeSize);

  auto* layers = new QGridLayout(this);
  layers->setContentsMargins(0, 0, 0, 0);
  // Content and badge share cell 0,0, so the badge overlays the top right corner and takes no room
  // from the rows.
  layers->addWidget(content, 0, 0);
  layers->addWidget(m_badge, 0, 0, Qt::AlignTop | Qt::AlignRight);

  if (m_model) {
    // A new changeset redraws everything, a new side only the badge. Assigning the model's
    // repository controller emits no signal, so a new controller takes effect here at the next
    // reload().
    connect(m_model, &CommitInspectorSummaryViewModel::changesetChanged, this, [this] { reload(); });
    connect(m_model, &CommitInspectorSummaryViewModel::refTypeChanged, this, [this] { reloadBadge(); });
  }
  // The connections report later changes only; this call draws what the model already holds and,
  // with no model, puts the card into its empty state.
  reload();
}

std::optional<Signature> CommitInspectorSummaryView::distinctCommitter(
    const std::optional<Changeset>& changeset) {
  const std::optional<Commit> commit = changeset ? changeset->commit() : std::nullopt;
  const std::optional<Signature> author = commit ? commit->author() : std::nullopt;
  const std::optional<Signature> committer = commit ? commit->committer() : std::nullopt;
  // The signatures are compared whole, time included: a commit amended by its own author five
  // minutes later still yields a committer. Two missing signatures count as equal.
  if (author == committer) return std::nullopt;
  return committer;
}

bool CommitInspectorSummaryView::hasReferencesToShow(const RepositoryController* controller, const OID& oid) {
  if (!controller) return false;
  // A missing commit matches no id, so an absent head or conflict side is never a hit.
  const auto names = [&](const std::optional<Commit>& commit) { return commit && commit->oid() == oid; };
  if (const std::shared_ptr<ConflictStatus>& conflicts = controller->conflictStatus()) {
    const ConflictStatusState state = conflicts->state();
    if (names(state.ourCommit) || names(state.theirCommit)) return true;
  }
  if (const std::shared_ptr<ReferenceManager>& references = controller->referenceManager()) {
    // The head is compared by itself, so a detached head counts even where no branch or tag
    // points.
    if (names(references->state().headCommit)) return true;
    if (!references->localBranches(oid).isEmpty() || !references->remoteBranches(oid).isEmpty() ||
        !references->tags(oid).isEmpty())
      return true;
  }
  return false;
}

void CommitInspectorSummaryView::reload() {
  const std::optional<Changeset> changeset = m_model ? m_model->changeset() : std::nullopt;
  const std::optional<Commit> commit = m_model ? m_model->commit() : std::nullopt;
  const bool apart = distinctCommitter(changeset).has_value();
  m_authorTitleBlock->setVisible(apart);
  m_authorView->setInfo(std::make_shared<CommitAvatarInfo>(AvatarType::author, commit));
  m_committerBlock->setVisible(apart);
  // While the block is hidden its view is given no commit, so the previous commit's committer does
  // not linger in it.
  m_committerView->setInfo(
      std::make_shared<CommitAvatarInfo>(AvatarType::committer, apart ? commit : std::nullopt));
  reloadReferences(commit);
  reloadIds(commit);
  reloadBadge();
}

void CommitInspectorSummaryView::reloadReferences(const std::optional<Commit>& commit) {
  // The model holds the controller weakly. This shared pointer keeps it alive until the function
  // returns, which the raw pointer passed below depends on.
  const std::shared_ptr<RepositoryController> controller =
      m_model ? m_model->repositoryController() : nullptr;
  // Both trackers must exist before the row is shown; this is stricter than hasReferencesToShow(),
  // which copes with either one missing.
  const bool shows = commit && controller && controller->referenceManager() && controller->conflictStatus() &&
                     hasReferencesToShow(controller.get(), commit->oid());
  // A row for the same commit is kept. The test of `shows` has to come first: only when it is true
  // is `commit` certain to hold a value that can be dereferenced.
  if (m_refsView && (!shows || m_refsView->referencesView()->oid() != commit->oid())) {
    delete m_refsView;
    m_refsView = nullptr;
  }
  if (shows && !m_refsView) {
    // The card is only the first parent: adding the row to the slot moves it to the content
    // widget, whose layout contains the slot.
    m_refsView = new RefsView(commit->oid(), this);
    m_refsView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_referencesSlot->addWidget(m_refsView);
  }
  // Without a row the slot's padding would still take 6 + 10 = 16 pixels, so it drops to zero and
  // the fixed gap of 8 pixels is shown instead.
  m_referencesSlot->setContentsMargins(0, shows ? kReferencesTopPadding : 0, 0,
                                       shows ? kReferencesBottomPadding : 0);
  m_referencesGap->setVisible(!shows);
}

void CommitInspectorSummaryView::reloadIds(const std::optional<Commit>& commit) {
  QStringList wanted;
  if (commit) {
    wanted << commit->oid().rawValue();
    // The titles below depend on this order. A merge of two parents gives four ids: index 0 is the
    // commit, 1 and 2 are parents, 3 is the tree. A root commit gives two, so the first and last
    // entries are never the same row.
    for (const OID& parent : commit->parentOIDs()) wanted << parent.rawValue();
    wanted << commit->treeID().rawValue();
  }
  QStringList shown;
  for (const SHAView* view : shaViews()) shown << view->value();
  // Rows keep their identity while the ids stay, so a "Copied" stays put.
  if (shown == wanted) return;
  // Rows are deleted at once because shaViews() finds them as children of m_ids: one left for
  // later deletion would still be counted by the next comparison.
  for (SHAView* view : shaViews()) delete view;
  for (int i = 0; i < wanted.size(); ++i) {
    //: Titles of the object ids of a commit summary.
    const QString title = i == 0                   ? L("commit-summary.sha.commit", "commit")
                          : i == wanted.size() - 1 ? L("commit-summary.sha.tree", "tree")
                                                   : L("commit-summary.sha.parent", "parent");
    m_idsLayout->addWidget(new SHAView(title, wanted[i], m_ids));
  }
}

void CommitInspectorSummaryView::reloadBadge() {
  const CommitInspectorSummaryViewModel::RefType side =
      m_model ? m_model->refType() : CommitInspectorSummaryViewModel::RefType::normal;
  if (side == CommitInspectorSummaryViewModel::RefType::normal) {
    m_badge->hide();
    return;
  }
  const bool a = side == CommitInspectorSummaryViewModel::RefType::a;
  const QIcon icon =
      platform::ui::Icons::icon(a ? QStringLiteral("a.square.fill") : QStringLiteral("b.square.fill"));
  // Asks for the icon at the screen's density: at a ratio of 2, the 16 pixel badge requests 32
  // device pixels a side.
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap = icon.pixmap(QSize(kBadgeSize, kBadgeSize), ratio);
  m_badge->setPixmap(platform::ui::Icons::tinted(pixmap, a ? KitColors::commitA() : KitColors::commitB()));
  // Makes the side readable without inspecting the pixmap. It keeps its last value while the badge
  // is hidden, since that path returns earlier.
  m_badge->setProperty("side", a ? QStringLiteral("a") : QStringLiteral("b"));
  m_badge->show();
  m_badge->raise();
}

QList<SHAView*> CommitInspectorSummaryView::shaViews() const {
  // Children are listed in the order of their creation, which is the order of the ids, so
  // reloadIds() can compare the two lists position by position.
  return m_ids->findChildren<SHAView*>(Qt::FindDirectChildrenOnly);
}

}  // namespace vantry
