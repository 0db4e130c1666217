/*
 * Overlays a file's header row in the diff text and also serves as the floating header. The
 * content widget and its model exist once the view is in a window with a repository;
 * didMoveToWindow() asks the window link to have them built, and setBlock() feeds later blocks to
 * the model. Floating changes the height, margins, background and opacity, while the block still
 * supplies the file.
 */
#include "GitKit/difftext/HeaderView.h"

#include "GitCore/git/Repository.h"
#include "GitKit/difftext/DecoratedTextView.h"
#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/DeltaHeaderViewModel.h"
#include "GitKit/difftext/FileContextMenuProvider.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "platform/ui/text/TextView.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace vantry {

namespace {

// Null when there is no block or it is not a delta's.
std::shared_ptr<const LiteDelta> deltaOf(const std::shared_ptr<platform::TextBlock>& block) {
  const auto* deltaBlock = dynamic_cast<const DeltaBlock*>(block.get());
  if (!deltaBlock) return nullptr;
  // Shares the block's ownership, so the delta lives as long as it does.
  return std::shared_ptr<const LiteDelta>(block, &deltaBlock->delta());
}

// Why the patch of the block's file could not be made; null for one that
// read.
std::shared_ptr<const DiffFailure> failureOf(const std::shared_ptr<platform::TextBlock>& block) {
  // A block without a whole delta also answers null, so null alone does not prove that a patch was
  // read.
  const auto* deltaBlock = dynamic_cast<const DeltaBlock*>(block.get());
  const Delta* whole = deltaBlock ? deltaBlock->wholeDelta() : nullptr;
  return whole ? whole->failure : nullptr;
}

}  // namespace

HeaderView::HeaderView() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, int(kHeaderPadding), 0, 0);
  layout->setSpacing(0);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Members are destroyed before the QWidget base deletes its children, so without this the content
// would for a while refer to a model already gone.
HeaderView::~HeaderView() {
  // The content observes the model: it goes first.
  delete m_content;
}

void HeaderView::setBlock(std::shared_ptr<platform::TextBlock> block) {
  HeaderDecoratorView::setBlock(std::move(block));
  // Without a model nothing is lost: rebuildContent() reads the current block when it makes one.
  if (m_model) m_model->setDelta(deltaOf(this->block()), failureOf(this->block()));
}

std::optional<platform::TextRange> HeaderView::range() const {
  const std::optional<platform::TextRange> stored = HeaderDecoratorView::range();
  const auto* file = dynamic_cast<const FileTableBlock*>(block().get());
  if (!stored || !file) return stored;
  // The stored location is kept but the length becomes the whole file's: a header at 120 with a
  // character length of 480 gives {120, 480}. Until the builder sets the length, the range is
  // empty.
  return platform::TextRange{stored->location, file->characterLength()};
}

double HeaderView::blockHeight() const { return kHeaderHeight + (m_floating ? kHeaderPadding : 0); }

void HeaderView::setFloating(bool floating) {
  if (floating != m_floating) {
    m_floating = floating;
    // Floating, the view is taller than its band by the padding: the
    // content keeps to the band, as in the text.
    layout()->setContentsMargins(0, int(kHeaderPadding), 0, m_floating ? int(kHeaderPadding) : 0);
    QWidget::update();
    if (!floating) {
      m_floatingFactor = 1.0;
      updateFloatingAppearance();
    }
    // blockHeight() has just changed by the padding, so the old placement no longer fits.
    setNeedsPlacement();
  }
  setDrawsBackground(!m_floating);
}

void HeaderView::updateFloatingAppearance() {
  if (!m_content) return;
  auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
  if (!opacity) {
    opacity = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(opacity);
  }
  // Squaring makes the content fade faster than the factor falls: 0.5 gives an opacity of 0.25. In
  // the text it is fully opaque whatever the factor.
  opacity->setOpacity(m_floating ? m_floatingFactor * m_floatingFactor : 1.0);
}

QRectF HeaderView::visibleBlockRect() const {
  const std::optional<platform::TextRange> file = range();
  const DecoratedTextView* view = textView();
  if (!file || !view || !view->textView().textStorage() || view->textView().textStorage()->length() == 0)
    return {};
  const std::optional<platform::TextRange> visible = view->preparedCharacterRange().intersection(*file);
  // When no part of the file lies in the prepared range, the rectangle of the whole file is used.
  return view->textView().boundingRect(visible.value_or(*file));
}

void HeaderView::rebuildContent() {
  // The old content goes before its model, as in the destructor. Without a repository both stay
  // null, and the other methods allow for that.
  delete m_content;
  m_content = nullptr;
  m_model.reset();
  const RepositoryWindowLink* link = repositoryWindowLink(this);
  const std::shared_ptr<Repository> repository = link ? link->repository() : nullptr;
  if (!repository) return;
  m_model = std::make_unique<DeltaHeaderViewModel>(repository->url().toLocalFile(), nullptr, false);
  m_model->setDelta(deltaOf(block()), failureOf(block()));
  m_content = new DeltaHeaderView(*m_model, link->conflictShower(), this);
  layout()->addWidget(m_content);
  // Made while the view may already show: a new child stays hidden unless told.
  m_content->show();
  // The opacity effect belonged to the deleted content, so the new one needs its own.
  updateFloatingAppearance();
}

std::optional<double> HeaderView::topInParent() const {
  if (dynamic_cast<const FloatingHeaderHost*>(parentWidget())) return 0;
  return HeaderDecoratorView::topInParent();
}

void HeaderView::didMoveToWindow() {
  RepositoryWindowLink* link = parentWidget() ? repositoryWindowLink(this) : nullptr;
  if (!link) return;
  // The guarded pointer turns the callback into a no-op if the view is deleted before it runs.
  link->perform(true, [self = QPointer<HeaderView>(this)] {
    if (self) self->rebuildContent();
  });
}

void HeaderView::mouseDoubleClickEvent(QMouseEvent* event) {
  RepositoryWindowLink* link = repositoryWindowLink(this);
  if (!link) {
    HeaderDecoratorView::mouseDoubleClickEvent(event);
    return;
  }
  link->openRepositoryPaths({path().value_or(QString())});
}

std::unique_ptr<QMenu> HeaderView::fileContextMenu() const {
  const LiteDelta* file = delta();
  const std::optional<QString> path = file ? FileContextMenuProvider::path(*file) : std::nullopt;
  FileContextMenuProvider* provider = path ? FileContextMenuProvider::of(this) : nullptr;
  return provider ? provider->fileContextMenu({*path}) : nullptr;
}

void HeaderView::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted even when no menu follows, so the event does not travel on to the parent widget.
  event->accept();
  if (std::unique_ptr<QMenu> menu = fileContextMenu())
    FileContextMenuProvider::popUp(std::move(menu), *this, event->globalPos());
}

}  // namespace vantry
