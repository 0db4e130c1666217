/*
 * Builds the window of a two-file merge and runs its load in two steps on one background loader:
 * the sides are read, then their texts are merged. The constructor sets up the panes, toolbar and
 * headings; updateHeader() then fills the headings and calls reload(), which starts the read. A
 * read ends in refuse(), in showBinary() or in load(), whose result goes to finishLoad(). These
 * endings meet in settle(), which brings the toolbar up to date, clears the loading state and
 * emits loadDidFinish. The document supplies the two entries, the merge model and the title.
 */
#include "app/merge/FileMergeWindowController.h"

#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/HUDState.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/MergeToolToolbarController.h"
#include "Keel2Kit/window/MergeToolWindow.h"
#include "app/merge/FileMergeDocument.h"
#include "app/shelf/ComparisonPathControl.h"
#include "app/shelf/ComparisonWindowPlacement.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/dialogs/AlertPresenter.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

namespace vantry::app {

using platform::ui::L;

namespace {

// Hides vantry::kSides, which holds Side values; the constructor therefore spells that one out in
// full.
constexpr std::array<ComparisonSide, 2> kSides{ComparisonSide::a, ComparisonSide::b};
constexpr QSize kTemporaryIconSize{20, 16};  // px
constexpr int kHeadingInset = 4;             // px, left and right of each heading

QLabel* makeSecondaryLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setForegroundRole(QPalette::PlaceholderText);
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return label;
}

// Returns the label without a picture: the symbol depends on the appearance, so setTextSymbols()
// sets it once the headings exist.
QLabel* makeTextImage() {
  auto* image = new QLabel;
  // The symbol is drawn to its edges; the label after it needs air.
  image->setContentsMargins(0, 0, 3, 0);
  image->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return image;
}

// The clipping symbol in the secondary label colour of the appearance.
QPixmap textSymbol(bool dark) {
  const QIcon symbol = platform::ui::Icons::icon(QStringLiteral("text.justify.left"));
  return platform::ui::Icons::tinted(
      symbol.pixmap(QSize(14, 14)),
      platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel, dark));
}

// The size is fixed because the label has no icon until showSide() gives it one; the heading does
// not shift when that happens.
QLabel* makeTemporaryImage() {
  auto* image = new QLabel;
  image->setFixedSize(kTemporaryIconSize);
  image->setAlignment(Qt::AlignCenter);
  return image;
}

}  // namespace

// The order of the steps matters. The compare view must be in the window before makeToolbar() and
// makeHeadings(), which fetch it through keel2ViewController(), and the toolbar controller must
// exist before makeToolbar() uses it.
FileMergeWindowController::FileMergeWindowController(FileMergeDocument* document)
    : platform::ui::WindowController(std::make_unique<MergeToolWindow>()),
      m_document(document),
      m_load(this) {
  MergeToolWindow* window = mergeToolWindow();
  auto* keel2 = new Keel2ViewController;
  window->setCentralWidget(keel2);
  keel2->setWindowController(this);
  m_untitledTitle = L("window.title.new-merge", "New Merge");
  synchronizeWindowTitle();
  // A null document is accepted: the title then stays the untitled one, and updateHeader() and
  // reload() find nothing to load.
  if (document) {
    connect(document, &platform::ui::Document::editedChanged, this,
            &FileMergeWindowController::synchronizeWindowTitle);
    connect(document, &platform::ui::Document::fileUrlChanged, this,
            &FileMergeWindowController::synchronizeWindowTitle);
  }
  platform::ui::Appearance& appearance = platform::ui::Appearance::shared();
  keel2->setAppearance(appearance.isDark());
  connect(&appearance, &platform::ui::Appearance::changed, keel2, &Keel2ViewController::setAppearance);
  keel2->setDelegate(document);

  m_toolbarController = new MergeToolToolbarController(this);
  m_toolbarController->setWindowController(this);
  makeToolbar();
  makeHeadings();
  // Must follow makeHeadings(): until then the headings' label pointers are null.
  setTextSymbols(appearance.isDark());
  connect(&appearance, &platform::ui::Appearance::changed, this, &FileMergeWindowController::setTextSymbols);
  keel2->headerViewController()->swapStack()->setVisible(false);
  keel2->headerViewController()->swapButton()->setVisible(false);
  // Two plain files have no revisions to name.
  for (const Side side : vantry::kSides) keel2->setReferenceButtonHidden(side, true);

  // Merge windows open where comparison windows do.
  window->resize(kContentSize);
  // A saved frame replaces the default size set above. The cascade comes last, so that restoring
  // the frame does not undo its offset.
  if (const std::optional<QByteArray> frame =
          platform::UserDefaults::standard().dataValue(ComparisonWindowPlacement::kFrameKey))
    restoreFrame(*window, *frame);
  if (const QWidget* front = ComparisonWindowPlacement::frontmostOther(nullptr))
    cascade(*window, *front, kCascadeOffset);
}

FileMergeWindowController::~FileMergeWindowController() {
  // The toolbar controller, a child, outlives this body: it must not reach
  // a window controller that is half gone.
  m_toolbarController->setWindowController(nullptr);
}

// Null when the window is gone or is of another class, so keel2ViewController() checks the result
// before using it.
MergeToolWindow* FileMergeWindowController::mergeToolWindow() const {
  return qobject_cast<MergeToolWindow*>(window());
}

Keel2ViewController* FileMergeWindowController::keel2ViewController() const {
  MergeToolWindow* held = mergeToolWindow();
  return held ? held->keel2ViewController() : nullptr;
}

void FileMergeWindowController::setUntitledTitle(const QString& title) {
  m_untitledTitle = title;
  synchronizeWindowTitle();
}

// Runs on each change of the document's URL or edited state and of the untitled title. An empty
// URL means the merge has not been saved yet, so m_untitledTitle is shown.
void FileMergeWindowController::synchronizeWindowTitle() {
  QWidget* held = window();
  if (!held) return;
  QString title =
      !m_document || m_document->fileUrl().isEmpty() ? m_untitledTitle : m_document->displayName();
  // Qt reads "[*]" as the place of the mark; doubled, a name shows it as is.
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  // A file named "notes[*].txt" becomes "notes[*][*].txt[*]": the pair shows as a plain "[*]", and
  // the single one at the end takes the mark. The title is set before the modified flag because Qt
  // warns when it is asked to mark a title without the placeholder.
  held->setWindowTitle(title + QStringLiteral("[*]"));
  held->setWindowModified(m_document && m_document->isEdited());
}

void FileMergeWindowController::makeToolbar() {
  auto* toolbar = new QToolBar(mergeToolWindow());
  toolbar->setObjectName(kToolbarIdentifier);
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  // The toolbar has to stay in the window. Its own toggle action is hidden, and PreventContextMenu
  // keeps a right click from passing to the main window, whose menu would list the toolbars to
  // hide.
  toolbar->toggleViewAction()->setVisible(false);
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_changeSummary = m_toolbarController->populate(*toolbar, keel2ViewController());
  mergeToolWindow()->addToolBar(toolbar);
  // There is nothing to step through before a merge is loaded; settle() enables the control once
  // there are changes.
  if (TrackingSegmentedControl* nav = m_toolbarController->navControl()) nav->setEnabled(false);
  m_toolbarController->updateToolbarItems();
}

void FileMergeWindowController::makeHeadings() {
  Keel2HeaderViewController* header = keel2ViewController()->headerViewController();
  // The order matches index(): side A is 0 and on the left, side B is 1 and on the right.
  const std::array<QHBoxLayout*, 2> rows{header->heading(Side::left), header->heading(Side::right)};
  for (ComparisonSide side : kSides) {
    QHBoxLayout* row = rows[index(side)];
    row->setSpacing(0);
    row->setContentsMargins(kHeadingInset, 0, kHeadingInset, 0);
    Heading& heading = m_headings[index(side)];
    heading.pathControl = new ComparisonPathControl;
    heading.pathControl->setObjectName(side == ComparisonSide::a ? QStringLiteral("aPathControl")
                                                                 : QStringLiteral("bPathControl"));
    // The path gives way before the badges and labels do.
    heading.pathControl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heading.textImage = makeTextImage();
    heading.temporaryImage = makeTemporaryImage();
    heading.textLabel = makeSecondaryLabel(L("shelf-entry.text-clipping", "Text Clipping"));
    heading.temporaryLabel = makeSecondaryLabel(L("shelf-entry.temporary-item", "Temporary Item"));
    // Counting up from 0 puts the five widgets ahead of whatever the row holds already, in the
    // order they are listed.
    int position = 0;
    row->insertWidget(position++, heading.pathControl);
    for (QWidget* widget :
         {static_cast<QWidget*>(heading.textImage), static_cast<QWidget*>(heading.temporaryImage),
          static_cast<QWidget*>(heading.textLabel), static_cast<QWidget*>(heading.temporaryLabel)})
      row->insertWidget(position++, widget);
  }
}

// The colour is part of the pixmap, so a change of appearance needs a new one; both headings share
// it.
void FileMergeWindowController::setTextSymbols(bool dark) {
  const QPixmap symbol = textSymbol(dark);
  for (Heading& heading : m_headings) heading.textImage->setPixmap(symbol);
}

void FileMergeWindowController::updateHeader() {
  if (!m_document || !m_document->aEntry() || !m_document->bEntry()) return;
  // This only starts the load. The headings are filled right after it, so they name the sides
  // while the files are still being read, and also when the load is refused later or the two
  // entries are equal.
  reload();
  showSide(m_headings[0], *m_document->aEntry());
  showSide(m_headings[1], *m_document->bEntry());
}

void FileMergeWindowController::showSide(Heading& heading, const ShelfEntry& entry) {
  const bool isClipping = entry.isClipping();
  const bool isTemporary = entry.isTemporaryItem();
  // An entry that is neither a clipping nor temporary must have a URL, since it is dereferenced
  // here. For the other two kinds an empty URL clears the path left by an earlier entry.
  heading.pathControl->setUrl(!isClipping && !isTemporary ? *entry.url() : QUrl());
  heading.textImage->setVisible(isClipping);
  heading.textLabel->setVisible(isClipping);
  heading.temporaryImage->setVisible(isTemporary);
  heading.temporaryLabel->setVisible(isTemporary);
  if (isTemporary) {
    // The file's own icon, or that of its kind once the file is gone.
    const QFileInfo file(entry.url()->toLocalFile());
    const QFileIconProvider icons;
    const QIcon icon = file.exists() ? icons.icon(file) : icons.icon(QFileIconProvider::File);
    heading.temporaryImage->setPixmap(icon.pixmap(kTemporaryIconSize));
  }
}

void FileMergeWindowController::reload() {
  // The read or load in progress is superseded: its engine stops and its
  // result is never shown.
  const bool superseded = isLoading();
  m_load.cancel();
  // The outcome of the last load is forgotten even if no new one starts, so refusal() and
  // showsBinary() do not describe sides that are no longer set.
  m_refusal.reset();
  m_showsBinary = false;
  const bool loads = m_document && m_document->aEntry() && m_document->bEntry() &&
                     *m_document->aEntry() != *m_document->bEntry();
  if (!loads) {
    // A cancelled load does not reach its callback, so the loading state it turned on is cleared
    // here and loadDidFinish is emitted in its place. If none was running, there is nothing to
    // end. The question is asked before cancel(), which would change the answer.
    if (superseded) settle();
    return;
  }
  keel2ViewController()->hud()->state().setLoading(true);
  // The sides' files are read on the pool; the merge starts from what they gave.
  m_load.start(
      [a = *m_document->aEntry(), b = *m_document->bEntry()]() -> FileMergeRead {
        // Works on copies of the two entries and touches neither the document nor the window, as
        // both belong to the main thread. A FileMergeError is returned as a value, so the callback
        // can tell the three outcomes apart by type.
        try {
          // read() gives a variant of two types; the visit moves whichever it holds into the wider
          // FileMergeRead, which has the error as a third.
          return std::visit([](auto read) -> FileMergeRead { return read; }, FileMergeInput::read(a, b));
        } catch (const FileMergeError& error) {
          return error;
        }
      },
      [this](FileMergeRead read) {
        // A closed window outlives its document until it is deleted.
        if (!document()) return;
        if (const auto* error = std::get_if<FileMergeError>(&read)) {
          refuse(*error);
          return;
        }
        if (std::holds_alternative<BinarySide>(read)) {
          showBinary();
          return;
        }
        FileMergeInput input = std::move(std::get<FileMergeInput>(read));
        // The document is given the input while referenceBytes is still in it. The bytes are
        // dropped only afterwards, so that the copy load() makes for its task does not carry the
        // whole file along.
        m_document->rememberReadInput(input);
        // The merge needs only the texts.
        input.referenceBytes.reset();
        load(input);
      });
}

// The second step, started from the callback of the first on the same loader, so one cancel() in
// reload() stops whichever is running. settle() is not called between the two: the loading state
// stays on and loadDidFinish comes once for both.
void FileMergeWindowController::load(const FileMergeInput& input) {
  m_load.start([input] { return FileMergeDocument::attributedStrings(input); },
               [this, format = input.format](std::optional<MergeToolAttributedStrings> texts) {
                 finishLoad(texts, format);
               });
}

// Without texts the panes, the output encoding and the change count stay as they were, and the
// load just ends.
void FileMergeWindowController::finishLoad(const std::optional<MergeToolAttributedStrings>& texts,
                                           const MergedResultFormat& format) {
  Keel2ViewController* keel2 = keel2ViewController();
  if (texts) {
    if (m_document) keel2->setMergeModel(m_document->mergeModel());
    keel2->load(*texts);
    // The encoding comes from the merged texts, the line endings from the format that was captured
    // when the merge started.
    m_outputEncoding = texts->outputEncoding();
    m_isCRLF = format.isCRLF;
    setMergeFileFacts(fileFacts(*texts));
    m_changeCount =
        int(ChangeSummary::changes(*texts->leftAttributedString(), *texts->rightAttributedString()).size());
    // Each load comes through here and the middle text view may be the same one as before; without
    // the disconnect every reload would add another handler to it.
    disconnect(m_editConnection);
    if (MergeToolTextViewController* middle = keel2->pane(MergePane::middle)) {
      m_editConnection = connect(middle->textView(), &MergeToolTextView::textDidChange, this, [this] {
        // Only an edit that finds the document unedited is counted. Typing ten characters into a
        // fresh merge adds one change, not ten.
        if (m_document && !m_document->isEdited())
          m_document->updateChangeCount(platform::ui::Document::ChangeType::done);
      });
    }
  }
  settle();
}

// The panes and m_changeCount are not touched, so the navigation control keeps fitting what is on
// screen. The refusal is stored before settle(), so that a receiver of loadDidFinish can already
// read it, and the alert comes after both.
void FileMergeWindowController::refuse(const FileMergeError& error) {
  m_refusal = error;
  settle();
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::critical;
  alert.messageText = error.message();
  alert.informativeText = error.reason();
  // The alert is tied to the window only while that is visible; otherwise it is presented without
  // a parent.
  platform::ui::AlertPresenter::current().present(alert, window()->isVisible() ? window() : nullptr, {});
}

void FileMergeWindowController::showBinary() {
  // Set before settle() emits loadDidFinish, so that receivers find showsBinary() true.
  m_showsBinary = true;
  // As a comparison shows such a pair; no panes are loaded, so nothing can
  // be chosen and there is no merged result to write.
  keel2ViewController()->showBinary();
  settle();
}

// The common end of a load, whatever came of it. The signal goes last, when the toolbar, the
// summary and the loading state are final.
void FileMergeWindowController::settle() {
  if (TrackingSegmentedControl* nav = m_toolbarController->navControl()) nav->setEnabled(m_changeCount > 0);
  m_toolbarController->updateToolbarItems();
  if (m_changeSummary) m_changeSummary->refresh();
  keel2ViewController()->hud()->state().setLoading(false);
  Q_EMIT loadDidFinish();
}

}  // namespace vantry::app
