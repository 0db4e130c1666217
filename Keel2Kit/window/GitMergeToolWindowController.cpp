/*
 * Runs the window of a three-way merge: it loads the conflict's versions, shows them in the
 * compare view and counts the conflicts not yet touched. loadTexts makes the merge in the
 * background and finishLoad puts the result into the view, the document and the counter, then runs
 * the waiting callbacks. From then on the middle pane's signals drive the counter, the toolbar,
 * the encoding notice and the document's change count. The constructor has to install the view
 * before it builds toolbar and header, since both reach it through the window.
 */
#include "Keel2Kit/window/GitMergeToolWindowController.h"

#include "GitCore/git/ConflictSummaryReference.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreeAttributes.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/references/RefNameLabel.h"
#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/MergeToolToolbarController.h"
#include "Keel2Kit/window/MergeToolWindow.h"
#include "Keel2Kit/window/MergeWindowScript.h"
#include "Utilities/TextEncoding.h"
#include "UtilityKit/KitColors.h"
#include "handoff/UniversalLink.h"
#include "platform/RegularFileReader.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentController.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QToolBar>

namespace vantry {

namespace {

using platform::ui::L;

constexpr int kHeadingSpacing = 5;
constexpr QSize kDefaultWindowSize(1280, 820);

QString canonicalPath(const QString& path) {
  // Qt returns an empty canonical path for something that does not exist; the given path then
  // stands.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

// The merged file is itself also when it is a link: only its folder is
// resolved.
QString canonicalFilePath(const QString& path) {
  const QFileInfo file(path);
  return canonicalPath(file.path()) + QLatin1Char('/') + file.fileName();
}

// `path` below `folder`, or empty: a file beside the folder whose name
// merely begins with the folder's is not below it.
QString pathBelow(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return {};
  QString prefix = folder;
  // The slash ends the comparison at a whole folder name: below "/r/a", "/r/a/b.txt" gives "b.txt"
  // while "/r/ab" gives nothing. The folder itself gives nothing either.
  if (!prefix.endsWith(QLatin1Char('/'))) prefix.append(QLatin1Char('/'));
  return path.startsWith(prefix) && path.size() > prefix.size() ? path.mid(prefix.size()) : QString();
}

void configureBranchLabel(RefNameLabel& label) {
  QFont font = QApplication::font();
  // Qt reports -1 for a font sized in pixels; such a font keeps its size. A 10 point font becomes
  // 8.5.
  const qreal small = font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : font.pointSizeF();
  if (small > 0) font.setPointSizeF(small);
  font.setWeight(QFont::Normal);
  label.setFont(font);
  label.setAutoFillBackground(false);
  label.setFrameShape(QFrame::NoFrame);
  label.setTextInteractionFlags(Qt::NoTextInteraction);
  label.setWordWrap(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Hugs its text, and gives way first when the heading runs short.
  policy.setHorizontalStretch(0);
  policy.setHorizontalPolicy(QSizePolicy::Maximum);
  label.setSizePolicy(policy);
}

// The counter's symbol at the size of the interface's text.
QPixmap conflictSymbol(const ConflictSymbolStyle& style, const QColor& colour, qreal devicePixelRatio) {
  const int side = QFontMetrics(QApplication::font()).height();
  // The pixmap is sized in device pixels and then told its ratio, so the drawing below works in
  // logical units: a side of 16 at ratio 2 makes 32 by 32 pixels.
  QPixmap pixmap(QSize(side, side) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF rect(1, 1, side - 2, side - 2);
  if (style.symbol == QLatin1String("triangle.fill")) {
    const QIcon icon = platform::ui::Icons::icon(style.symbol);
    // Without the icon the result is a null pixmap, which leaves the label showing no symbol.
    if (icon.isNull()) return {};
    platform::ui::Icons::drawTinted(painter, rect, icon, colour);
    return pixmap;
  }
  QPainterPath check;
  check.moveTo(rect.left() + rect.width() * 0.12, rect.top() + rect.height() * 0.55);
  check.lineTo(rect.left() + rect.width() * 0.40, rect.top() + rect.height() * 0.82);
  check.lineTo(rect.left() + rect.width() * 0.88, rect.top() + rect.height() * 0.18);
  QPen pen(colour, side * (style.bold ? 0.16 : 0.12));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.drawPath(check);
  return pixmap;
}

}  // namespace

// The three settings have separate conditions: 3 gives a regular triangle in the conflict colour,
// 0 a bold check in the text colour. A count below 0 gives a check that is not bold.
ConflictSymbolStyle conflictSymbolStyle(int untouchedCount) {
  ConflictSymbolStyle style;
  style.symbol = untouchedCount > 0 ? QStringLiteral("triangle.fill") : QStringLiteral("checkmark");
  style.bold = untouchedCount == 0;
  style.conflictColour = untouchedCount >= 1;
  return style;
}

GitMergeToolWindowController::GitMergeToolWindowController()
    : platform::ui::WindowController(std::make_unique<MergeToolWindow>()),
      m_untouchedCountLabel(new QLabel),
      m_conflictSymbolView(new QLabel),
      m_encodingNoticeLabel(new QLabel) {
  auto* view = new Keel2ViewController;
  view->setDelegate(this);
  view->setWindowController(this);
  // Must come before buildToolbar and buildHeader: they use keel2ViewController(), which finds the
  // view through the window, without a null check in buildHeader.
  mergeToolWindow()->setCentralWidget(view);
  mergeToolWindow()->resize(kDefaultWindowSize);
  for (const Side side : kSides) {
    m_refsLabels[side] = {new RefNameLabel(RefNameLabel::Kind::localBranch),
                          new RefNameLabel(RefNameLabel::Kind::remoteBranch),
                          new RefNameLabel(RefNameLabel::Kind::tag)};
    for (RefNameLabel* label : m_refsLabels[side]) configureBranchLabel(*label);
  }
  buildToolbar();
  buildHeader();
  m_encodingNoticeLabel->setObjectName(QStringLiteral("encodingNotice"));
  m_encodingNoticeLabel->setWordWrap(true);
  m_encodingNoticeLabel->hide();
  mergeToolWindow()->statusBar()->addWidget(m_encodingNoticeLabel, 1);
  mergeToolWindow()->statusBar()->hide();
  // The swap button has nothing to do in a merge; the view shows it again
  // whenever it changes between its layouts.
  view->headerViewController()->swapStack()->hide();
  connect(view->oneTwoWayTabViewController(), &OneTwoWayTabViewController::selectedTabChanged, this, [this] {
    if (Keel2ViewController* compare = keel2ViewController())
      compare->headerViewController()->swapStack()->hide();
  });
  // Draws the first state here, because setConflictCount returns early when a load brings the
  // count that is already stored.
  updateUntouchedCountDisplay();
  add(MergeToolToolbarController::kOpenFileHistory,
      [this](const platform::ui::Command&) { openFileHistory(); });
}

GitMergeToolWindowController::~GitMergeToolWindowController() {
  // The toolbar controller, a child, outlives this body: it must not reach
  // a window controller that is half gone.
  m_toolbarController->setWindowController(nullptr);
}

MergeToolWindow* GitMergeToolWindowController::mergeToolWindow() const {
  // The cast rests on the constructor, which makes the window a MergeToolWindow. Callers that may
  // run without a window go through keel2ViewController(), which checks for it.
  return static_cast<MergeToolWindow*>(window());
}

Keel2ViewController* GitMergeToolWindowController::keel2ViewController() const {
  return window() ? mergeToolWindow()->keel2ViewController() : nullptr;
}

std::optional<QUrl> GitMergeToolWindowController::fileHistoryLink() const {
  const Keel2MergeDocument* document = mergeDocument();
  if (!document || document->fileUrl().isEmpty()) return std::nullopt;
  const std::optional<QUrl> repository = document->repositoryURL();
  if (!repository) return std::nullopt;
  return historyLink(document->fileUrl().toLocalFile(), *repository);
}

void GitMergeToolWindowController::openFileHistory() {
  if (const std::optional<QUrl> link = fileHistoryLink())
    platform::ui::DocumentController::shared().openDocument(
        *link, true, [](platform::ui::Document*, bool, const std::optional<platform::ui::DocumentError>&) {});
}

Keel2MergeDocument* GitMergeToolWindowController::mergeDocument() const {
  return qobject_cast<Keel2MergeDocument*>(document());
}

std::shared_ptr<Repository> GitMergeToolWindowController::repository() const {
  const Keel2MergeDocument* merge = mergeDocument();
  const std::shared_ptr<RepositoryController> controller =
      merge ? merge->repositoryControllerIfMade() : nullptr;
  return controller ? controller->repository() : nullptr;
}

void GitMergeToolWindowController::buildToolbar() {
  m_toolbarController = new MergeToolToolbarController(this);
  m_toolbarController->setWindowController(this);
  auto* toolbar = new QToolBar(mergeToolWindow());
  toolbar->setObjectName(QStringLiteral("GitMergeToolbar"));
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  m_toolbarController->populate(*toolbar, keel2ViewController());
  mergeToolWindow()->addToolBar(Qt::TopToolBarArea, toolbar);
  m_toolbarController->updateToolbarItems();
}

void GitMergeToolWindowController::buildHeader() {
  Keel2HeaderViewController* header = keel2ViewController()->headerViewController();
  for (const Side side : kSides) {
    header->heading(side)->setSpacing(kHeadingSpacing);
    for (RefNameLabel* label : m_refsLabels[side]) header->heading(side)->addWidget(label);
  }
  // Until this is set, placeMiddleStack returns at once and the counter update leaves out the
  // tooltip and the placing.
  m_middleStack = header->middleStack();
  auto* middle = new QHBoxLayout(m_middleStack);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  middle->addWidget(m_untouchedCountLabel, 0, Qt::AlignVCenter);
  middle->addWidget(m_conflictSymbolView, 0, Qt::AlignVCenter);
  QFont bold = m_untouchedCountLabel->font();
  bold.setBold(true);
  m_untouchedCountLabel->setFont(bold);
  m_middleStack->show();
  // The header lays out its two headings itself; the counter stays centred
  // over the middle pane, between them.
  for (const Side side : kSides) header->heading(side)->parentWidget()->installEventFilter(this);
}

bool GitMergeToolWindowController::eventFilter(QObject* watched, QEvent* event) {
  // Watches the parents of the two headings, so the counter is placed again whenever either moves
  // or changes size. The event is passed on to the base class and not swallowed here.
  if (event->type() == QEvent::Resize || event->type() == QEvent::Move) placeMiddleStack();
  return platform::ui::WindowController::eventFilter(watched, event);
}

void GitMergeToolWindowController::placeMiddleStack() {
  Keel2ViewController* view = keel2ViewController();
  if (!view || !m_middleStack) return;
  const Keel2HeaderViewController* header = view->headerViewController();
  // QRect::right() is the last column inside the rectangle, hence the 1. With the left heading
  // ending at column 399, the right one starting at 880 and a counter 60 wide, x is (400 + 880 -
  // 60) / 2 = 610, which centres it on 640.
  const int left = header->headingGeometry(Side::left).right() + 1;
  const int right = header->headingGeometry(Side::right).left();
  const QSize size = m_middleStack->sizeHint();
  m_middleStack->setGeometry((left + right - size.width()) / 2, (header->height() - size.height()) / 2,
                             size.width(), size.height());
  m_middleStack->raise();
}

void GitMergeToolWindowController::setConflictCount(int count) {
  if (count == m_conflictCount) return;
  m_conflictCount = count;
  updateUntouchedCountDisplay();
}

int GitMergeToolWindowController::touchedConflictCount() const {
  const Keel2ViewController* view = keel2ViewController();
  const MergeToolTextViewController* middle = view ? view->pane(MergePane::middle) : nullptr;
  // Counts entries and not edits: the pane hands over the indexes of its touched conflicts.
  // Without a view or a middle pane nothing counts as touched.
  return middle ? int(middle->touchedConflictedEntryIndexes().size()) : 0;
}

void GitMergeToolWindowController::updateUntouchedCountDisplay() {
  const int touched = touchedConflictCount();
  // With 5 conflicts and 2 touched, 3 is sent to subscribers and shown; at 0 the number is hidden
  // and the check stands alone.
  const int untouched = m_conflictCount - touched;
  m_untouchedCount.send(untouched);
  m_untouchedCountLabel->setText(QString::number(untouched));
  m_untouchedCountLabel->setHidden(untouched < 1);
  const ConflictSymbolStyle style = conflictSymbolStyle(untouched);
  m_conflictSymbolName = style.symbol;
  const QColor colour = style.conflictColour ? KitColors::conflict()
                                             : m_conflictSymbolView->palette().color(QPalette::WindowText);
  m_conflictSymbolView->setPixmap(
      conflictSymbol(style, colour, window() ? window()->devicePixelRatioF() : 1.0));
  if (m_middleStack) {
    m_middleStack->setToolTip(
        L("touched.conflict.count", "You have updated %1 of %2 conflicts").arg(touched).arg(m_conflictCount));
    // The new text or symbol can change the size hint, so the counter has to be centred again.
    placeMiddleStack();
  }
  if (Keel2MergeDocument* merge = mergeDocument()) merge->setConflictCounts(m_conflictCount, untouched);
}

QString GitMergeToolWindowController::mergedFileRelativePath() const {
  const Keel2MergeDocument* merge = mergeDocument();
  if (!merge || merge->fileUrl().isEmpty()) return {};
  const std::optional<QUrl> repositoryURL = merge->repositoryURL();
  if (!repositoryURL || !repositoryURL->isLocalFile()) return {};
  // Both paths are made canonical first, or a linked parent folder would spoil the prefix test: on
  // macOS "/tmp/r" and "/private/tmp/r" are the same folder. An empty result means the file is not
  // below the repository, and loadTexts then fails the load.
  return pathBelow(canonicalFilePath(merge->fileUrl().toLocalFile()),
                   canonicalPath(repositoryURL->toLocalFile()));
}

bool GitMergeToolWindowController::isCRLF() const {
  // Answers false whenever a link in the chain is missing: no repository, document, file URL or
  // work tree, or a file outside that work tree.
  const std::shared_ptr<Repository> repo = repository();
  const Keel2MergeDocument* merge = mergeDocument();
  if (!repo || !merge || merge->fileUrl().isEmpty()) return false;
  const QString workdir = repo->workdirPath();
  if (workdir.isEmpty()) return false;
  const QString file = canonicalFilePath(merge->fileUrl().toLocalFile());
  // git writes a link's path text as it is; where the link leads is not read.
  if (QFileInfo(file).isSymLink()) return false;
  const QString relative = pathBelow(file, canonicalPath(workdir));
  // The work tree's file holds git's markers until the first save.
  return !relative.isEmpty() &&
         WorkTreeAttributes::usesCRLFLineEndings(*repo, relative, mergeFileFacts().conflictMarkers.length);
}

void GitMergeToolWindowController::loadTexts(std::function<void()> done) {
  if (done) m_loadWaiters.push_back(std::move(done));
  // A call during a running load joins it: its callback is already queued and runs when that load
  // finishes, and no second merge is started.
  if (m_load.isRunning()) return;
  const std::shared_ptr<Repository> repo = repository();
  const QString path = mergedFileRelativePath();
  if (!repo || path.isEmpty()) {
    // This failure is reported before loadTexts returns, so a callback must be ready to run within
    // the call itself.
    finishLoad(std::nullopt);
    return;
  }
  const Keel2MergeDocument* merge = mergeDocument();
  const QString mergedFile = merge ? merge->fileUrl().toLocalFile() : QString();
  // The work tree's file is read with the merge, off the main thread.
  using Loaded = std::pair<std::optional<MergeToolAttributedStrings>, std::optional<QByteArray>>;
  // The first function captures values alone and must not touch this object or its widgets. The
  // second takes the result and works on the window's state.
  m_load.start(
      [path, repo, mergedFile]() -> Loaded {
        std::optional<MergeToolAttributedStrings> texts =
            mergedAndReported([&] { return makeMergeToolData(path, repo); });
        if (!texts || mergedFile.isEmpty()) return {std::move(texts), std::nullopt};
        // A link holds no labels; where it leads is never read.
        platform::RegularFileReader::Result read =
            platform::RegularFileReader::read(mergedFile, platform::RegularFileReader::kMaximumSize,
                                              platform::RegularFileReader::Links::refused);
        auto* bytes = std::get_if<QByteArray>(&read);
        // A file that cannot be read does not fail the load; the texts go on without its bytes,
        // and the labels of the merge made in memory stay.
        return {std::move(texts), bytes ? std::optional(std::move(*bytes)) : std::nullopt};
      },
      [this](Loaded loaded) { finishLoad(std::move(loaded.first), loaded.second); });
}

void GitMergeToolWindowController::finishLoad(std::optional<MergeToolAttributedStrings> result,
                                              const std::optional<QByteArray>& mergedFile) {
  // Off while the texts go into the panes, so that textDidChange during the load does not mark the
  // document as changed. It is turned on again at the end of a successful load and stays off after
  // a failed one.
  m_countsEdits = false;
  m_outputEncoding = result ? result->outputEncoding() : Encoding::utf8();
  // The panes still hold the earlier texts here, so the touched count may belong to them; the
  // display is updated again once the new texts are in.
  setConflictCount(result ? int(result->conflictCount()) : 0);
  if (const std::shared_ptr<Repository> repo = repository()) showSides(*repo);
  followReferences();
  for (const auto& side : m_refsLabels)
    for (RefNameLabel* label : side) configureBranchLabel(*label);
  Keel2MergeDocument* merge = mergeDocument();
  if (result) {
    MergeFileFacts facts = fileFacts(*result);
    // An unresolved conflict is written back with the labels git gave it in
    // the work tree's file, which the merge made again in memory lacks.
    if (mergedFile) {
      if (const std::optional<QString> text = string(*mergedFile, m_outputEncoding)) {
        // Line endings are reduced first, so that a file with CRLF yields labels without a
        // trailing carriage return. One label that is not empty is enough to take both from the
        // file.
        const ConflictLabels labels = conflictLabels(replacingCRLF(*text), facts.conflictMarkers);
        if (!labels.ours.isEmpty() || !labels.theirs.isEmpty()) facts.conflictLabels = labels;
      }
    }
    setMergeFileFacts(std::move(facts));
  }
  Keel2ViewController* view = keel2ViewController();
  if (result && view) {
    if (merge) {
      const QPointer<GitMergeToolWindowController> self(this);
      // The document keeps this function and may call it after the controller is gone; the weak
      // pointer turns that into noMergedResult instead of a call on a dead object.
      merge->setResultSource([self](bool acceptsChangedBytes) {
        if (!self) throw MergedResultError(MergedResultError::Kind::noMergedResult, QString());
        return self->resultData(acceptsChangedBytes);
      });
      merge->setTextsLoaded(true);
    }
    if (merge) view->setMergeModel(merge->mergeModel());
    view->load(*result, merge ? std::optional(merge->fileUrl().fileName()) : std::nullopt);
    // Follows the pane after the load, when its texts are in place; the count after it then reads
    // the new pane's touched entries.
    followMiddlePane();
    updateUntouchedCountDisplay();
    updateEncodingNotice();
    m_countsEdits = true;
  } else {
    if (merge) merge->setTextsLoaded(false);
    presentLoadError();
  }
  std::vector<std::function<void()>> waiters;
  // The list is emptied before the callbacks run, so one that calls loadTexts again adds to a
  // fresh list and does not disturb this loop. They run after a failed load too, so a callback
  // cannot take its call as proof of success.
  waiters.swap(m_loadWaiters);
  for (const auto& waiter : waiters) waiter();
  MergeWindowScript::runIfRequested(*this);
}

void GitMergeToolWindowController::showSides(const Repository& repository) {
  const RepositoryState state = repository.state();
  for (const Side side : kSides) {
    // The left side is ours and the right side theirs. A side without a commit keeps the ids its
    // labels had.
    const std::optional<Commit> sideCommit = commit(
        side == Side::left ? ConflictHeadReference::ours : ConflictHeadReference::theirs, repository, state);
    if (!sideCommit) continue;
    for (RefNameLabel* label : m_refsLabels[side]) label->setOid(sideCommit->oid());
  }
}

void GitMergeToolWindowController::followReferences() {
  // One subscription serves all loads. If there is no controller or reference manager yet, nothing
  // is stored and the next finishLoad tries again.
  if (m_referencesFollower) return;
  const Keel2MergeDocument* merge = mergeDocument();
  const std::shared_ptr<RepositoryController> controller =
      merge ? merge->repositoryControllerIfMade() : nullptr;
  if (!controller || !controller->referenceManager()) return;
  m_referencesFollower = controller->referenceManager()->statePublisher().subscribe(
      [self = QPointer<GitMergeToolWindowController>(this)](const auto&) {
        if (!self) return;
        // The repository is looked up at each change and not captured, so the subscription does
        // not keep it alive.
        if (const std::shared_ptr<Repository> repo = self->repository()) self->showSides(*repo);
      });
}

void GitMergeToolWindowController::followMiddlePane() {
  Keel2ViewController* view = keel2ViewController();
  MergeToolTextViewController* middle = view ? view->pane(MergePane::middle) : nullptr;
  // A reload with the same text view must not connect again, or each edit would be handled twice.
  if (!middle || m_followedPane == middle->textView()) return;
  m_followedPane = middle->textView();
  connect(middle, &MergeToolTextViewController::didTouchConflictedEntry, this,
          &GitMergeToolWindowController::updateUntouchedCountDisplay);
  // The choose control is enabled while the selection lies in a change; a
  // step into the entry already selected changes the selection, not the
  // entry.
  connect(middle->textView(), &platform::ui::TextView::selectionChanged, m_toolbarController,
          &MergeToolToolbarController::updateToolbarItems);
  // The connection reports later selection changes; this call brings the toolbar in line with the
  // present one.
  m_toolbarController->updateToolbarItems();
  // A choice or an edit after the last save is a change to save, also once
  // every conflict was touched.
  connect(middle->textView(), &MergeToolTextView::textDidChange, this, [this] {
    if (!m_countsEdits) return;
    updateEncodingNotice();
    if (Keel2MergeDocument* merge = mergeDocument())
      merge->updateChangeCount(platform::ui::Document::ChangeType::done);
  });
}

void GitMergeToolWindowController::updateEncodingNotice() {
  const std::optional<QString> notice = encodingNotice();
  m_encodingNoticeLabel->setText(notice.value_or(QString()));
  // The status bar is shown and hidden together with its notice, so no empty bar is left at the
  // foot of the window.
  m_encodingNoticeLabel->setVisible(notice.has_value());
  mergeToolWindow()->statusBar()->setVisible(notice.has_value());
}

void GitMergeToolWindowController::presentLoadError() {
  const Keel2MergeDocument* merge = mergeDocument();
  const QString name =
      merge && !merge->fileUrl().isEmpty() ? merge->fileUrl().fileName() : QStringLiteral("<filename>");
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::critical;
  alert.messageText = L("merge.load.failed", "%1 could not be merged.").arg(name);
  alert.informativeText = L("merge.load.failed.info",
                            "Its versions could not be read from the conflict. Close the window: git keeps "
                            "the conflict.");
  platform::ui::AlertPresenter::current().present(alert, window(), [](int) {});
}

}  // namespace vantry
