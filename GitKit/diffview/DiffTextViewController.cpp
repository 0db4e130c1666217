/*
 * Assembles a diff text view with its layout manager, highlighter, block decorators, floating
 * header, placeholder and loading box, and keeps them in step. The first call of view() builds
 * them: loadView() wires the text system and its signals, then viewDidLoad() adds the widgets
 * around the text. Once the view appears visible, the subclass's text controller is made. Text
 * changes are reported to diffTextDidUpdate(), whose timer leads to textDidSettle(); scrolling
 * goes through handleScroll() and a second timer. The widgets sit in guarded pointers, as their Qt
 * parents may delete them first, so a null one means not loaded yet or already gone.
 */
#include "GitKit/diffview/DiffTextViewController.h"

#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/HeaderView.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "GitKit/difftext/SimpleDiffStatusBlock.h"
#include "GitKit/difftext/SimpleDiffStatusBlockView.h"
#include "GitKit/difftext/TruncatedBlock.h"
#include "GitKit/difftext/TruncatedDeltaBlockView.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "GitKit/diffview/DiffPaintStyle.h"
#include "GitKit/diffview/DiffTextHighlighter.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/DiffView.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "themes/ThemeManager.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vantry {

namespace {
constexpr int kLoadingBoxMinimumSide = 72;
constexpr int kLoadingBoxMargin = 20;

QString emptyDiffText() { return platform::ui::L("diff.placeholder.empty", "Empty Diff"); }
}  // namespace

DiffTextViewController::DiffTextViewController(HighlightTransport& transport) : m_transport(transport) {
  // Starting a running timer again restarts its interval, so the flag falls only after a quiet
  // spell: scrolls at 0, 150 and 300 ms clear it at about 500 ms.
  m_scrollingTimer.setSingleShot(true);
  m_scrollingTimer.setInterval(kScrollingEndMs);
  connect(&m_scrollingTimer, &QTimer::timeout, this, [this] { m_isScrolling.assign(false); });
  m_updateTimer.setSingleShot(true);
  m_updateTimer.setInterval(kUpdateSettleMs);
  connect(&m_updateTimer, &QTimer::timeout, this, [this] {
    // Queued, so the settling work runs on a later turn of the event loop than the timeout; Qt
    // drops the call if this object is gone by then.
    QMetaObject::invokeMethod(this, &DiffTextViewController::textDidSettle, Qt::QueuedConnection);
  });
}

DiffTextViewController::~DiffTextViewController() {
  // A text view inside someone else's widget tree can outlive this controller, so its pointers
  // back to it are cleared first.
  forgetTextView();
  // With a parent, the view is the parent's to delete. Deleting it here, in the destructor's body,
  // lets the text view's destroyed signal reach forgetDecorators() while the members still exist.
  if (m_view && !m_view->parent()) delete m_view;
}

DiffView* DiffTextViewController::view() {
  if (!m_view) {
    // The order matters: viewDidLoad() adds to the layout of the view that loadView() creates.
    loadView();
    viewDidLoad();
  }
  return m_view;
}

void DiffTextViewController::loadView() {
  auto* textView = new DiffTextView;
  textView->setDiffContext(diffContext());
  textView->setDecoratorManager(this);
  textView->setUntruncationController(this);
  m_textView = textView;
  m_layoutManager = new DiffLayoutManager(*textView, *textView);
  textView->setLayoutManager(m_layoutManager);
  m_highlighter =
      new DiffTextHighlighter(*textView->textStorage(), m_transport, ThemeManager::shared(), textView);
  // The decorators hold on to the text view: they go with it.
  // By then the view is only a QObject: it is not asked to forget us.
  connect(textView, &QObject::destroyed, this, [this] { forgetDecorators(); });

  m_view = new DiffView;
  m_view->setTextView(textView);
  updatePaintStyle();

  auto fileBlocks = std::make_unique<TextBlockDecorator<FileTableBlock>>(
      *textView, [this]() -> TextBlockDecoratorView* { return makeHeaderView(); });
  // A borrowed pointer, taken before the move; the list owns the decorator, and forgetDecorators()
  // drops both together.
  m_fileBlockDecorator = fileBlocks.get();
  m_blockDecorators.push_back(std::move(fileBlocks));
  m_blockDecorators.push_back(std::make_unique<TextBlockDecorator<SimpleDiffStatusBlock>>(
      *textView, []() -> TextBlockDecoratorView* { return new SimpleDiffStatusBlockView; }));
  m_blockDecorators.push_back(std::make_unique<TextBlockDecorator<TruncatedBlock>>(
      *textView, []() -> TextBlockDecoratorView* { return new TruncatedDeltaBlockView; }));
  // The sticky header shows the same kind of header as the text's own rows.
  TextBlockDecoratorView* made = makeHeaderView();
  // makeHeaderView() is virtual and may return another kind of overlay view. The floating header
  // needs a HeaderView, so any other result is deleted and a plain one takes its place.
  auto* header = dynamic_cast<HeaderView*>(made);
  if (!header) {
    delete made;
    header = new HeaderView;
  }
  m_floatingHeaderView = new FloatingHeaderView(textView, header);
  // The callback keeps a guarded copy of the pointer, so it does nothing once the floating header
  // has been deleted.
  setFloatingHeader([floating = m_floatingHeaderView](bool force) {
    if (floating) floating->updateFloating(force);
  });

  connect(textView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { handleScroll(); });
  connect(textView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { handleScroll(); });
  connect(m_view, &DiffView::appeared, this, [this] { viewDidAppear(); });
  connect(m_view, &DiffView::sizeChanged, this, [this] {
    placeLoadingBox();
    updateFloatingHeader(false);
  });
  connect(m_view, &DiffView::appearanceChanged, this, [this] { updatePaintStyle(); });
  connect(&ThemeManager::shared(), &ThemeManager::metaThemeChanged, this, [this] { updatePaintStyle(); });
}

void DiffTextViewController::viewDidLoad() {
  updateFloatingHeader(false);

  m_placeholder = new QLabel(m_failureText.value_or(emptyDiffText()));
  m_placeholder->setAlignment(Qt::AlignCenter);
  // A failure's words can be long: they wrap, and can be copied.
  m_placeholder->setWordWrap(true);
  m_placeholder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_placeholder->setTextFormat(Qt::PlainText);
  m_placeholder->setForegroundRole(QPalette::PlaceholderText);
  m_placeholder->hide();
  // The placeholder shares the layout with the text view. A hidden widget takes up no room there,
  // so whichever of the two is shown fills the view.
  m_view->layout()->addWidget(m_placeholder);
  // A failure that came before the view shows at once.
  if (m_failureText) {
    m_placeholder->show();
    if (m_textView) m_textView->hide();
  }

  // A child of the view but not in its layout, so it can lie over the text; placeLoadingBox()
  // therefore has to position it by hand after each resize.
  m_loadingBox = new QFrame(m_view);
  m_loadingBox->setObjectName(QStringLiteral("loadingBox"));
  m_loadingBox->setStyleSheet(
      QStringLiteral("#loadingBox { background: palette(window); border: 0; "
                     "border-radius: 20px; }"));
  m_loadingBox->setMinimumSize(kLoadingBoxMinimumSide, kLoadingBoxMinimumSide);
  m_loadingOpacity = new QGraphicsOpacityEffect(m_loadingBox);
  m_loadingBox->setGraphicsEffect(m_loadingOpacity);
  auto* boxLayout = new QVBoxLayout(m_loadingBox);
  boxLayout->setContentsMargins(kLoadingBoxMargin, kLoadingBoxMargin, kLoadingBoxMargin, kLoadingBoxMargin);
  m_progressView = new QProgressBar;
  m_progressView->setRange(0, 1);
  m_progressView->setTextVisible(false);
  boxLayout->addWidget(m_progressView);
  m_loadingBox->hide();
}

// May run more than once, from the destructor and again when the text view is destroyed; the
// second run finds nothing left to clear.
void DiffTextViewController::forgetDecorators() {
  m_fileBlockDecorator = nullptr;
  m_blockDecorators.clear();
}

void DiffTextViewController::forgetTextView() {
  forgetDecorators();
  if (!m_textView) return;
  m_textView->setDecoratorManager(nullptr);
  m_textView->setUntruncationController(nullptr);
}

void DiffTextViewController::updatePaintStyle() {
  if (!m_layoutManager || !m_view) return;
  const bool dark = platform::ui::Appearance::isDark(m_view->palette());
  // The text view paints its page in the base colour it takes from here.
  const QColor page = m_view->palette().color(QPalette::Base);
  m_layoutManager->setStyle(diffPaintStyle(dark, ThemeManager::shared().theme(dark), page));
  if (m_textView) m_textView->viewport()->update();
}

void DiffTextViewController::placeLoadingBox() {
  if (!m_loadingBox || !m_view) return;
  // The minimum size is a floor for each side. A hint of 140 by 60 gives a box of 140 by 72, which
  // in a view of 800 by 600 lands at (330, 264).
  const QSize size = m_loadingBox->sizeHint().expandedTo(m_loadingBox->minimumSize());
  m_loadingBox->setGeometry(
      QRect(QPoint((m_view->width() - size.width()) / 2, (m_view->height() - size.height()) / 2), size));
}

void DiffTextViewController::updateFloatingHeader(bool force) const {
  if (m_floatingHeader) m_floatingHeader(force);
}

std::optional<DiffContext> DiffTextViewController::diffContext() const { return DiffContext::workspace; }

double DiffTextViewController::loadingBoxAlpha() const {
  return m_loadingOpacity ? m_loadingOpacity->opacity() : 0;
}

void DiffTextViewController::onMain(const std::function<void(DiffTextViewController&)>& body) {
  if (platform::DispatchQueue::isMainThread()) {
    body(*this);
    return;
  }
  // Handed over, not waited for: the caller's thread goes on at once.
  platform::DispatchQueue::main().async([weak = weak_from_this(), body] {
    if (const std::shared_ptr<DiffTextViewController> self = weak.lock()) body(*self);
  });
}

void DiffTextViewController::showPlaceholder() {
  onMain([](DiffTextViewController& self) {
    self.m_failureText.reset();
    if (self.m_placeholder) {
      self.m_placeholder->setText(emptyDiffText());
      self.m_placeholder->show();
    }
    if (self.m_textView) self.m_textView->hide();
  });
}

void DiffTextViewController::showDiff() {
  onMain([](DiffTextViewController& self) {
    self.m_failureText.reset();
    if (self.m_placeholder) {
      self.m_placeholder->hide();
      // Puts the standard words back, so a past failure's text does not linger in the hidden
      // label.
      self.m_placeholder->setText(emptyDiffText());
    }
    if (self.m_textView) self.m_textView->show();
  });
}

void DiffTextViewController::showFailure(const QString& text) {
  onMain([text](DiffTextViewController& self) {
    // Kept even when no view is loaded yet: viewDidLoad() reads it and then shows the failure in
    // place of the text.
    self.m_failureText = text;
    if (self.m_placeholder) {
      self.m_placeholder->setText(text);
      self.m_placeholder->show();
    }
    if (self.m_textView) self.m_textView->hide();
    if (self.m_loadingBox) {
      self.m_loadingBox->hide();
      self.m_progressView->setRange(0, 1);
    }
  });
}

void DiffTextViewController::showLoadingIndicator() {
  onMain([](DiffTextViewController& self) {
    if (!self.m_loadingBox) return;
    self.m_loadingOpacity->setOpacity(0);
    // Placed before it is shown, as no layout does it.
    self.placeLoadingBox();
    self.m_loadingBox->show();
    self.m_loadingBox->raise();
    // The fade is left to run after a hide: it only sets the opacity of a
    // box that the next show starts from transparent again.
    QTimer::singleShot(kLoadingFadeDelayMs, self.m_loadingOpacity, [effect = self.m_loadingOpacity.data()] {
      // No start value is set, so the fade begins at the opacity of that moment. Started 300 ms
      // after the show and lasting 650 ms, it reaches full opacity at about 950 ms. The effect is
      // the timer's context and the animation's parent, so neither acts on a deleted effect.
      auto* fade = new QPropertyAnimation(effect, "opacity", effect);
      fade->setDuration(kLoadingFadeMs);
      fade->setEndValue(1.0);
      fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
    self.m_progressView->setRange(0, 0);  // a busy bar animates
  });
}

void DiffTextViewController::hideLoadingIndicator() {
  onMain([](DiffTextViewController& self) {
    if (!self.m_loadingBox) return;
    self.m_loadingBox->hide();
    self.m_progressView->setRange(0, 1);
  });
}

void DiffTextViewController::viewDidAppear() {
  if (!m_view) return;
  if (m_textView) m_textView->updateOverscroll();
  // A call while the view is hidden makes no controller. If the subclass returns null, the next
  // appearance tries again.
  if (!m_diffTextController && m_view->isVisible()) {
    m_diffTextController = makeDiffTextController();
    if (m_diffTextController) {
      connect(m_diffTextController.get(), &DiffTextController::updatingDidChange, this,
              [this] { followUpdating(); });
    }
  }
  updateFloatingHeader(true);
}

void DiffTextViewController::followUpdating() {
  if (!m_highlighter) return;
  // Also taken when there is no text controller, so that deferring never stays on without an
  // update to end it.
  if (!m_diffTextController || !m_diffTextController->isUpdating()) {
    m_highlighter->endDeferring();
    return;
  }
  // What is in sight and the screen after it are coloured as they come.
  m_highlighter->deferRequests([textView = m_textView]() -> platform::TextRange {
    if (!textView) return {};
    const platform::TextRange visible = textView->preparedCharacterRange();
    // The range starts at the first visible character and is twice as long: 400 visible characters
    // from 1000 on give 1000 up to 1800. It is read from the text view at each call, so it follows
    // scrolling during the update.
    return platform::TextRange{visible.location, 2 * visible.length};
  });
}

void DiffTextViewController::handleScroll() {
  m_isScrolling.assign(true);
  m_scrollingTimer.start();
  if (m_textView) m_textView->updateOverscroll();
  updateFloatingHeader(false);
}

void DiffTextViewController::untruncateDelta(const Delta&) {}

bool DiffTextViewController::wantsFullReload() {
  // Before the view is loaded there is no storage and no window link either, so the answer is then
  // false.
  if (const platform::ui::TextStorage* storage = textStorage(); storage && storage->length() == 0)
    return true;
  const RepositoryWindowLink* link = m_view ? repositoryWindowLink(m_view) : nullptr;
  const std::shared_ptr<RepositoryController> controller = link ? link->repositoryController() : nullptr;
  return controller && controller->conflictStatus() && controller->conflictStatus()->state().hasConflicts();
}

platform::ui::TextStorage* DiffTextViewController::textStorage() {
  return m_textView ? m_textView->textStorage() : nullptr;
}

void DiffTextViewController::moveToBeginningOfDocument() {
  if (m_textView) m_textView->moveToBeginningOfDocument();
}

void DiffTextViewController::diffTextDidUpdate() {
  // Each change restarts the wait: changes at 0, 100 and 200 ms settle once, at about 600 ms, and
  // raise the counter by one.
  m_updateTimer.start();
  if (m_textView) m_textView->scrollToTopIfContentFits();
  hideLoadingIndicator();
  updateFloatingHeader(false);
}

void DiffTextViewController::textDidSettle() {
  if (m_textView) m_textView->viewport()->update();
  updateFloatingHeader(true);
  // Raised last, after the repaint request and the forced header update.
  m_diffTextUpdateCounter.assign(m_diffTextUpdateCounter.wrappedValue() + 1);
}

std::vector<TextBlockDecoratable*> DiffTextViewController::decorators() const {
  std::vector<TextBlockDecoratable*> result;
  result.reserve(m_blockDecorators.size());
  // Borrowed pointers, in the order loadView() added them; they are valid until forgetDecorators()
  // empties the list.
  for (const auto& decorator : m_blockDecorators) result.push_back(decorator.get());
  return result;
}

// The caller owns the new view: loadView() deletes one it cannot use.
TextBlockDecoratorView* DiffTextViewController::makeHeaderView() { return new HeaderView; }

}  // namespace vantry
