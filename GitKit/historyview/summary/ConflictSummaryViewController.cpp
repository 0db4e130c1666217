/*
 * Fills a box with one side of a conflicted file or with a plain commit, and keeps its picked
 * state in step with the document. The two path setters end in updateSummary, which chooses the
 * mode: a side is read at once from the repository, while a commit's change type arrives later
 * from a background load. A click does not change the state itself. It goes through
 * requestSelectionToggle to the owner's handler, and the owner's call of setSelected then stores
 * the pick and recolours the box.
 */
#include "GitKit/historyview/summary/ConflictSummaryViewController.h"

#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/ConflictResolution.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/DeltaTypeStyle.h"
#include "GitKit/document/OursTheirsSelections.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/summary/CommitSummaryViewController.h"
#include "GitKit/historyview/summary/ConflictSummaryButton.h"
#include "GitKit/historyview/summary/ConflictSummaryView.h"
#include "platform/Log.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

const platform::Logger& logger() {
  static const platform::Logger log(QStringLiteral("com.quendar.GitKit"), QStringLiteral("conflicts"));
  return log;
}

// The box's own layer over the card: the button keeps the box's size.
class ButtonOverBox : public QObject {
 public:
  // Being a child of the box, the filter is deleted with it, so nobody has to hold it.
  ButtonOverBox(QWidget* box, QWidget* button) : QObject(box), m_box(box), m_button(button) {
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The button is in no layout, so without this it would not follow the box's size. The box's
    // own rect fits as geometry because the button is the box's child.
    if (watched == m_box && event->type() == QEvent::Resize) {
      m_button->setGeometry(m_box->rect());
      m_button->raise();
    }
    // The event is only watched; the box must still handle its resize.
    return false;
  }

 private:
  QWidget* m_box;
  QWidget* m_button;
};

ConflictHeadReference headReference(ConflictSummaryReference side) {
  return side == ConflictSummaryReference::mine ? ConflictHeadReference::ours : ConflictHeadReference::theirs;
}

}  // namespace

// The box is created first because the container and the button are its children. The layouts nest
// box, container and card, and leave out the button, which has to cover them all.
ConflictSummaryViewController::ConflictSummaryViewController(QWidget* parent)
    : QWidget(parent),
      m_backgroundView(new ConflictSummaryView(this)),
      m_containerView(new QWidget(m_backgroundView)),
      m_commitSummary(new CommitSummaryViewController(m_containerView)),
      m_selectionButton(new ConflictSummaryButton(this, m_backgroundView, m_backgroundView)),
      m_backgroundColour(SystemColors::color(SystemColor::textBackground)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(m_backgroundView);
  auto* box = new QVBoxLayout(m_backgroundView);
  box->setContentsMargins(8, 6, 8, 6);
  box->addWidget(m_containerView);
  auto* container = new QVBoxLayout(m_containerView);
  container->setContentsMargins(0, 0, 0, 0);
  container->addWidget(m_commitSummary);
  // The height stays at what the card asks for, so spare room in the parent does not stretch the
  // box.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  new ButtonOverBox(m_backgroundView, m_selectionButton);
  connect(m_selectionButton, &QAbstractButton::clicked, this, [this] { requestSelectionToggle(); });
  updateSummary();
}

ConflictSummaryViewController::~ConflictSummaryViewController() = default;

void ConflictSummaryViewController::setCommitAndRelativePath(std::optional<CommitAndRelativePath> value) {
  m_commitAndRelativePath = std::move(value);
  updateSummary();
}

void ConflictSummaryViewController::setReferenceAndRelativePath(
    std::optional<ReferenceAndRelativePath> value) {
  m_referenceAndRelativePath = std::move(value);
  updateSummary();
}

std::optional<DeltaType> ConflictSummaryViewController::deltaType() {
  // A read can thus have the effects of a full refill, including a request to the owner to toggle
  // the pick. In commit mode it starts the load again and returns before the result is in.
  if (!m_deltaType) updateSummary();
  return m_deltaType;
}

void ConflictSummaryViewController::setSelected(bool selected) {
  // Sent first, because storeSelectionInDocument reads the new value back through selected().
  m_selected.send(selected);
  storeSelectionInDocument();
}

// With neither field set nothing runs, and the box keeps what it shows.
void ConflictSummaryViewController::updateSummary() {
  if (m_referenceAndRelativePath) {
    updateFromReference();
    return;
  }
  if (m_commitAndRelativePath) updateFromCommit();
}

void ConflictSummaryViewController::updateFromCommit() {
  m_commitSummary->titleLabel()->setText(QString());
  m_commitSummary->setCommit(m_commitAndRelativePath->commit);
  // Only this file's change is needed: the diff is limited to its path and
  // looks for no renames. Made off the main thread; a newer update drops it.
  m_deltaTypeLoad.start(
      [commit = m_commitAndRelativePath->commit,
       path = m_commitAndRelativePath->relativePath]() -> std::optional<DeltaType> {
        // Works on copies of the commit and the path, so this thread does not touch the widget.
        const std::shared_ptr<Diff> diff = commitDiff(commit.wrap(false), true, QStringList{path}, false);
        if (!diff) return std::nullopt;
        const std::vector<DeltaLite> deltas = diff->liteDeltas();
        if (deltas.empty()) return std::nullopt;
        return deltas.front().type;
      },
      [this](std::optional<DeltaType> type) {
        m_deltaType = type;
        // Without a type the status text is left as it is, and only its colour is set.
        showChangeType(type, type.has_value());
        updateSelectionAppearance();
      });
}

void ConflictSummaryViewController::updateFromReference() {
  if (!m_referenceAndRelativePath) return;
  const std::shared_ptr<RepositoryController> controller = findRepositoryController();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  // Without a repository or a conflict status the box keeps its former contents.
  if (!repository || !controller->conflictStatus()) return;
  const RepositoryState state = repository->state();
  // A copy, which the reference to one of its status tables below relies on until the method ends.
  const ConflictStatusState conflicts = controller->conflictStatus()->state();
  // These names refer into the field and are not copies, so they must not be used after the
  // owner's handler has run, which could replace the field.
  const auto& [side, path] = *m_referenceAndRelativePath;

  m_commitSummary->titleLabel()->setText(localizedName(side));
  m_commitSummary->setCommit(commit(headReference(side), *repository, state));
  const QHash<QString, IndexEntryStatus>& statuses =
      side == ConflictSummaryReference::mine ? conflicts.ourStatusForPath : conflicts.theirStatusForPath;
  // A path missing from the side's table counts as upToDate. The namespace is spelled out because
  // the member of the same name hides the free function.
  m_deltaType = vantry::deltaType(statuses.value(path, IndexEntryStatus::upToDate));
  showChangeType(m_deltaType, true);

  OursTheirsSelection stored;
  if (const std::shared_ptr<RepositoryDocument> document = findDocument())
    if (const auto& selections = document->oursTheirsSelections()) stored = selections->selection(path);
  const bool storedFlag =
      side == ConflictSummaryReference::mine ? stored.isOursSelected : stored.isTheirsSelected;
  // The flag has two values, so when the stored pick differs, the opposite of the current one is
  // the stored one. If the document holds ours as picked and this box for mine is not, the owner
  // is asked for (mine, true). When they agree, the owner is not called.
  if (storedFlag != selected()) requestSelectionToggle();
  updateSelectionAppearance();
}

void ConflictSummaryViewController::showChangeType(std::optional<DeltaType> type, bool setLabel) {
  QLabel* status = m_commitSummary->statusLabel();
  if (setLabel && type) status->setText(DeltaTypeStyle::shortLabel(*type));
  QPalette palette = status->palette();
  palette.setColor(QPalette::WindowText,
                   SystemColors::color(type == DeltaType::deleted ? SystemColor::systemPink
                                                                  : SystemColor::secondaryLabel));
  status->setPalette(palette);
}

void ConflictSummaryViewController::storeSelectionInDocument() {
  if (m_referenceAndRelativePath) {
    const std::shared_ptr<RepositoryDocument> document = findDocument();
    if (const auto selections = document ? document->oursTheirsSelections() : nullptr) {
      const auto& [side, path] = *m_referenceAndRelativePath;
      // Read, changed and written back, because one entry holds both sides. If ours is already
      // picked and the box for theirs gets picked, the entry ends with both flags true.
      OursTheirsSelection entry = selections->selection(path);
      (side == ConflictSummaryReference::mine ? entry.isOursSelected : entry.isTheirsSelected) = selected();
      selections->setSelection(entry, path);
    }
  }
  // Also reached in commit mode, where nothing is stored but the colours must still follow the
  // pick.
  updateSelectionAppearance();
}

void ConflictSummaryViewController::updateSelectionAppearance() {
  // The platform's selected-control colour is the selected text background.
  m_backgroundView->setColors(
      selected() ? SystemColors::color(SystemColor::selectedTextBackground) : m_backgroundColour,
      SystemColors::color(selected() ? SystemColor::secondaryLabel : SystemColor::tertiaryLabel));
}

void ConflictSummaryViewController::requestSelectionToggle() {
  // The state stays as it is until the owner answers with setSelected; without a side or a handler
  // the request is dropped.
  if (m_referenceAndRelativePath && m_didChangeSelection)
    m_didChangeSelection(m_referenceAndRelativePath->reference, !selected());
}

void ConflictSummaryViewController::resolveConflict() {
  if (!m_referenceAndRelativePath) return;
  const std::shared_ptr<RepositoryController> controller = findRepositoryController();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository) return;
  try {
    // Qualified, since the plain name would find this method and not the free function.
    vantry::resolveConflict(*repository, m_referenceAndRelativePath->relativePath,
                            m_referenceAndRelativePath->reference);
  } catch (const std::exception& error) {
    // A slot must not let it through; the conflict stays as it was.
    logger().notice("the conflict could not be resolved: %{public, redact.paths}@",
                    {QString::fromUtf8(error.what())});
  }
}

std::shared_ptr<RepositoryController> ConflictSummaryViewController::findRepositoryController() const {
  return repositoryController(static_cast<const QWidget*>(this));
}

std::shared_ptr<RepositoryDocument> ConflictSummaryViewController::findDocument() const {
  // Looked up anew at each call and not kept. The result is null when there is no controller or
  // its delegate is not a RepositoryDocument, so callers test it.
  const std::shared_ptr<RepositoryController> controller = findRepositoryController();
  return controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
}

}  // namespace vantry
