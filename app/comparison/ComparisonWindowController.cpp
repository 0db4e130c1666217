#include "app/comparison/ComparisonWindowController.h"

#include "Keel2Core/compare/BothSides.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonContentView.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonDropTarget.h"
#include "app/comparison/ComparisonSidePlaceholder.h"
#include "app/comparison/ComparisonSplitView.h"
#include "app/comparison/ComparisonStateDump.h"
#include "app/comparison/ComparisonToolbar.h"
#include "app/comparison/ComparisonWindow.h"
#include "app/shelf/ComparisonPathControl.h"
#include "app/shelf/Shelf.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/dialogs/FilePanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace vantry::app {

using platform::ui::L;

namespace {

constexpr std::array<ComparisonSide, 2> kSides{ComparisonSide::a, ComparisonSide::b};

// What a side's heading says of an entry that has no path to show.
QString kindText(const std::optional<ShelfEntry>& entry) {
  if (entry && entry->isClipping()) return L("shelf-entry.text-clipping", "Text Clipping");
  if (entry && entry->isTemporaryItem()) return L("shelf-entry.temporary-item", "Temporary Item");
  return QString();
}

std::shared_ptr<const platform::AttributedString> contextText(const SideText& side) {
  const QString* text = std::get_if<QString>(&side);
  return std::make_shared<const platform::AttributedString>(
      makeContextAttributedString(text ? *text : QString()));
}

}  // namespace

ComparisonWindowController::ComparisonWindowController(ComparisonDocument* document)
    : platform::ui::WindowController(std::make_unique<ComparisonWindow>(document->shelf())),
      m_document(document),
      m_load(this) {
  Keel2ViewController* keel2 = keel2ViewController();
  keel2->setWindowController(this);
  // Two files side by side from the start: a side filled alone is already A or B.
  keel2->configureTwoPaneLayout(false);
  platform::ui::Appearance& appearance = platform::ui::Appearance::shared();
  keel2->setAppearance(appearance.isDark());
  connect(&appearance, &platform::ui::Appearance::changed, keel2, &Keel2ViewController::setAppearance);

  const std::array<QHBoxLayout*, 2> headings{keel2->headerViewController()->heading(Side::left),
                                             keel2->headerViewController()->heading(Side::right)};
  const std::array<MergeToolTextViewController*, 2> panes{keel2->pane(MergePane::left),
                                                          keel2->pane(MergePane::right)};
  for (ComparisonSide side : kSides) {
    auto* path = new ComparisonPathControl;
    path->setObjectName(side == ComparisonSide::a ? QStringLiteral("aPathControl")
                                                  : QStringLiteral("bPathControl"));
    auto* kind = new QLabel;
    kind->setForegroundRole(QPalette::PlaceholderText);
    headings[index(side)]->insertWidget(0, path, 1);
    headings[index(side)]->insertWidget(1, kind);
    m_pathControls[index(side)] = path;
    m_kindLabels[index(side)] = kind;
    ComparisonSidePlaceholder* placeholder = splitView()->contentView()->placeholder(side);
    connect(placeholder, &ComparisonSidePlaceholder::openRequested, this,
            [this](ComparisonSide requested) { addDocuments(requested); });
    connect(placeholder, &ComparisonSidePlaceholder::pasteRequested, this,
            [this](ComparisonSide requested) { paste(requested); });
    auto* dropTarget = new ComparisonDropTarget(side, document, this);
    dropTarget->watch(placeholder);
    dropTarget->watch(panes[index(side)]->textView()->viewport());
    m_dropTargets[index(side)] = dropTarget;
  }
  for (MergeToolTextViewController* pane : {keel2->pane(MergePane::left), keel2->pane(MergePane::right)})
    pane->textView()->setDrawsNewlinesIfCarriageReturnDetected(true);
  connect(keel2->headerViewController()->swapButton(), &QToolButton::clicked, this, [this] {
    if (m_document) m_document->swapSides();
  });
  m_toolbar = new ComparisonToolbar(*this, comparisonWindow());
  comparisonWindow()->addToolBar(m_toolbar);
  // A screen reader walks the window's children in their stacking order:
  // the toolbar comes before the panes, as on screen.
  m_toolbar->stackUnder(comparisonWindow()->centralWidget());
  connect(splitView(), &ComparisonSplitView::entriesDidChange, m_toolbar, &ComparisonToolbar::validate);
  add(
      IgnoreWhitespaceToolbarItem::kToggleIgnoreWhitespaceCommand,
      [this](const platform::ui::Command&) { toggleIgnoreWhitespace(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        state.checkState = m_isIgnoringWhitespace ? Qt::Checked : Qt::Unchecked;
      });
  comparisonWindow()->cascade();
  entriesDidChange();
}

ComparisonWindowController::~ComparisonWindowController() = default;

ComparisonWindow* ComparisonWindowController::comparisonWindow() const {
  return qobject_cast<ComparisonWindow*>(window());
}

ComparisonSplitView* ComparisonWindowController::splitView() const {
  ComparisonWindow* held = comparisonWindow();
  return held ? held->splitView() : nullptr;
}

Shelf* ComparisonWindowController::shelf() const {
  ComparisonSplitView* view = splitView();
  return view ? &view->shelf() : nullptr;
}

Keel2ViewController* ComparisonWindowController::keel2ViewController() const {
  ComparisonSplitView* view = splitView();
  return view ? view->contentView()->keel2ViewController() : nullptr;
}

void ComparisonWindowController::entriesDidChange() {
  updateWindowTitle();
  startComparison();
  updateHeadings();
  updatePlaceholders();
  Q_EMIT validationChanged();
}

void ComparisonWindowController::updateWindowTitle() {
  if (ComparisonWindow* held = comparisonWindow())
    held->setWindowTitle(shelf() ? shelf()->comparisonTitle() : L("common.new-comparison", "New Comparison"));
}

void ComparisonWindowController::startComparison() {
  // The read or run in progress is superseded: its engine stops and its
  // result is never shown.
  m_load.cancel();
  m_isReading = false;
  m_changeCount = 0;
  const Shelf* held = shelf();
  std::optional<ShelfEntry> a = held ? held->aEntry() : std::nullopt;
  std::optional<ShelfEntry> b = held ? held->bEntry() : std::nullopt;
  // An entry is never compared with itself.
  const bool distinct = held && a != b;
  // Without a file on either side there is nothing to read: a clipping's
  // text is at hand.
  if (!(a && a->url()) && !(b && b->url())) {
    sidesDidRead({readSideText(a), readSideText(b)}, distinct);
    return;
  }
  // Files are read and decoded on the pool, so that a slow disk or a large
  // file never holds the window; until then both panes are empty. Texts to
  // compare go to the engine straight from the read, on the same thread,
  // while the main thread shows them as read.
  m_sides = {std::monostate{}, std::monostate{}};
  m_isReading = true;
  keel2ViewController()->hud()->state().setLoading(true);
  showUncomparedTexts();
  m_load.start(
      [a = std::move(a), b = std::move(b), distinct, ignoringWhitespace = m_isIgnoringWhitespace,
       self = QPointer<ComparisonWindowController>(this)]() -> ReadOutcome {
        std::array<SideText, 2> sides;
        // The sides share nothing: a large file on one is read beside the other.
        forBothSides(kParallelSidesLength, [&](Side side) {
          sides[side == Side::left ? 0 : 1] = readSideText(side == Side::left ? a : b);
        });
        const auto* left = std::get_if<QString>(&sides[0]);
        const auto* right = std::get_if<QString>(&sides[1]);
        // A side that gave no text is never compared.
        if (!distinct || !left || !right) return sides;
        const QString leftText = *left;
        const QString rightText = *right;
        const std::optional<platform::CancellationToken> token = platform::CancellationToken::current();
        platform::DispatchQueue::main().async([self, token, sides = std::move(sides)]() mutable {
          // A closed window outlives its document until it is deleted:
          // nothing reaches it then.
          if (!self || (token && token->isCancelled()) || !self->document()) return;
          self->m_isReading = false;
          self->showReadSides(std::move(sides), true);
        });
        return comparedTexts(leftText, rightText, ignoringWhitespace);
      },
      [this, distinct](ReadOutcome outcome) {
        m_isReading = false;
        if (!document()) return;
        if (auto* sides = std::get_if<std::array<SideText, 2>>(&outcome)) {
          sidesDidRead(std::move(*sides), distinct);
          return;
        }
        finishRun(std::move(std::get<std::optional<DiffToolAttributedStrings>>(outcome)));
      });
}

void ComparisonWindowController::sidesDidRead(std::array<SideText, 2> sides, bool distinct) {
  m_sides = std::move(sides);
  if (hasBinarySide()) {
    // Bytes that are no text are not compared as text, nor offered a merge.
    keel2ViewController()->showBinary();
    keel2ViewController()->hud()->state().setLoading(false);
    updatePlaceholders();
    Q_EMIT validationChanged();
    writeComparisonStateDump();
    Q_EMIT comparisonDidFinish();
    return;
  }
  const auto* left = std::get_if<QString>(&m_sides[0]);
  const auto* right = std::get_if<QString>(&m_sides[1]);
  // A side that gave no text is never compared.
  const bool compares = distinct && left && right;
  // The engine starts first, so that it works while the raw texts are shown.
  if (compares) runComparison(*left, *right);
  showReadSides(std::nullopt, compares);
  if (compares) return;
  writeComparisonStateDump();
  Q_EMIT comparisonDidFinish();
}

void ComparisonWindowController::showReadSides(std::optional<std::array<SideText, 2>> sides, bool comparing) {
  if (sides) m_sides = std::move(*sides);
  keel2ViewController()->hud()->state().setLoading(comparing);
  showUncomparedTexts();
  updatePlaceholders();
}

bool ComparisonWindowController::hasBinarySide() const {
  return std::ranges::any_of(m_sides,
                             [](const SideText& side) { return std::holds_alternative<BinarySide>(side); });
}

void ComparisonWindowController::showUncomparedTexts() {
  // A side without text is emptied, so that no pane keeps an earlier
  // file's text under the new heading.
  DiffToolAttributedStrings texts;
  texts.left = contextText(m_sides[0]);
  texts.right = contextText(m_sides[1]);
  keel2ViewController()->load(texts);
}

std::optional<DiffToolAttributedStrings> ComparisonWindowController::comparedTexts(const QString& left,
                                                                                   const QString& right,
                                                                                   bool ignoringWhitespace) {
  // Line endings take part unless white space is ignored; texts that break
  // lines with LF alone have no ending to tell apart, and the tokens that
  // would keep them cost the engine about three times the work.
  const bool keepsLineEndings =
      !ignoringWhitespace && (left.contains(QLatin1Char('\r')) || right.contains(QLatin1Char('\r')));
  return compareTexts(left, right, ignoringWhitespace, keepsLineEndings, true);
}

void ComparisonWindowController::runComparison(const QString& left, const QString& right) {
  m_load.start(
      [left, right, ignoringWhitespace = m_isIgnoringWhitespace] {
        return comparedTexts(left, right, ignoringWhitespace);
      },
      [this](std::optional<DiffToolAttributedStrings> result) {
        if (document()) finishRun(std::move(result));
      });
}

void ComparisonWindowController::finishRun(std::optional<DiffToolAttributedStrings> result) {
  Keel2ViewController* keel2 = keel2ViewController();
  if (result) {
    keel2->load(*result);
    // The panes now hold the texts; the read ones would be a second copy.
    for (SideText& side : m_sides) {
      if (std::holds_alternative<QString>(side)) side = ComparedText{};
    }
  }
  countChanges();
  keel2->hud()->state().setLoading(false);
  Q_EMIT validationChanged();
  writeComparisonStateDump();
  Q_EMIT comparisonDidFinish();
}

void ComparisonWindowController::countChanges() {
  // One walk over each pane's runs: a removal may have no run on the right.
  Keel2ViewController* keel2 = keel2ViewController();
  std::set<std::int64_t> changes;
  for (MergeToolTextViewController* pane : {keel2->pane(MergePane::left), keel2->pane(MergePane::right)}) {
    const platform::AttributedString& text = pane->textView()->textStorage()->attributedString();
    for (const NonContextSegment& segment : nonContextSegments(text, {0, text.length()}))
      changes.insert(segment.index);
  }
  m_changeCount = int(changes.size());
}

void ComparisonWindowController::updateHeadings() {
  const Shelf* held = shelf();
  const std::array<std::optional<ShelfEntry>, 2> entries{held ? held->aEntry() : std::nullopt,
                                                         held ? held->bEntry() : std::nullopt};
  for (ComparisonSide side : kSides) {
    const std::optional<ShelfEntry>& entry = entries[index(side)];
    const bool hasPath = entry && !entry->isClipping() && !entry->isTemporaryItem();
    m_pathControls[index(side)]->setUrl(hasPath ? *entry->url() : QUrl());
    QLabel* kind = m_kindLabels[index(side)];
    kind->setText(kindText(entry));
    kind->setVisible(!kind->text().isEmpty());
    // A side with nothing in it names no revision.
    keel2ViewController()->setReferenceButtonHidden(side == ComparisonSide::a ? Side::left : Side::right,
                                                    !entry);
  }
  Keel2HeaderViewController* header = keel2ViewController()->headerViewController();
  const bool both = entries[0] && entries[1];
  header->swapStack()->setVisible(both);
  header->swapButton()->setVisible(both);
}

void ComparisonWindowController::updatePlaceholders() {
  ComparisonContentView* content = splitView()->contentView();
  const Shelf* held = shelf();
  const std::array<bool, 2> hasEntry{held && held->aEntry(), held && held->bEntry()};
  for (ComparisonSide side : kSides) {
    const SideText& text = m_sides[index(side)];
    const auto* failure = std::get_if<SideReadFailure>(&text);
    content->placeholder(side)->setFailure(failure ? std::optional(*failure) : std::nullopt);
    // A side whose file is still being read shows its empty pane, never
    // the invitation to drop one.
    const bool waits = m_isReading && hasEntry[index(side)];
    const bool shown = std::holds_alternative<QString>(text) || std::holds_alternative<ComparedText>(text) ||
                       std::holds_alternative<BinarySide>(text);
    content->setPlaceholderShown(side, !waits && !shown);
  }
}

void ComparisonWindowController::setIgnoringWhitespace(bool ignoring) {
  if (m_isIgnoringWhitespace == ignoring) return;
  m_isIgnoringWhitespace = ignoring;
  // Carriage returns are not marked while white space is ignored.
  Keel2ViewController* keel2 = keel2ViewController();
  for (MergeToolTextViewController* pane : {keel2->pane(MergePane::left), keel2->pane(MergePane::right)}) {
    pane->textView()->setDrawsNewlinesIfCarriageReturnDetected(!ignoring);
    pane->textView()->viewport()->update();
  }
  Q_EMIT validationChanged();
}

void ComparisonWindowController::toggleIgnoreWhitespace() {
  setIgnoringWhitespace(!m_isIgnoringWhitespace);
  startComparison();
}

bool ComparisonWindowController::canNavigate() const { return m_document && m_document->hasBothEntries(); }

void ComparisonWindowController::navUpOrDown(int segment) {
  if (segment == 0) keel2ViewController()->previousChange();
  if (segment == 1) keel2ViewController()->nextChange();
}

void ComparisonWindowController::addDocuments(std::optional<ComparisonSide> side) {
  const Shelf* held = shelf();
  if (!held) return;
  if (!side) {
    if (!held->aEntry())
      side = ComparisonSide::a;
    else if (!held->bEntry())
      side = ComparisonSide::b;
  }
  platform::ui::FilePanelOptions options;
  options.canChooseFiles = true;
  options.allowsMultipleSelection = true;
  QPointer<ComparisonWindowController> self(this);
  platform::ui::FilePanel::current().chooseForOpening(options, window(),
                                                      [self, side](const QList<QUrl>& chosen) {
                                                        if (!self || chosen.isEmpty() || !self->shelf())
                                                          return;
                                                        QList<ShelfEntry> entries;
                                                        for (const QUrl& url : chosen)
                                                          if (url.isLocalFile())
                                                            entries.append(ShelfEntry::file(url));
                                                        if (entries.isEmpty()) return;
                                                        if (side == ComparisonSide::b)
                                                          self->shelf()->setBEntry(entries.first());
                                                        self->shelf()->add(entries);
                                                      });
}

void ComparisonWindowController::paste(std::optional<ComparisonSide> side) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data && m_document) addShelfEntries(*data, side, *m_document);
}

}  // namespace vantry::app
