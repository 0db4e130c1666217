/*
 * Decides whether the banner over the diff text shows and what it says. On appearing, the
 * controller subscribes to the context's results and picked paths, and once both have arrived each
 * new value leads to updateBanner on the main thread. From there the path is setLabelText,
 * applyLabelText, setShowingBanner and layoutBanner, which moves the banner and adjusts the text's
 * insets. The view is made on first use, so content and view may be set up in either order.
 */
#include "GitKit/diffview/DiffTextContainerViewController.h"

#include "GitKit/diffview/DiffTextContainerView.h"
#include "GitKit/diffview/FileSelectionBannerBox.h"
#include "platform/ui/Localized.h"

#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

namespace vantry {

namespace {

// The latest of both streams; a pair is handed on once each has delivered.
struct LatestPair {
  // Guards both values below, as the two streams may write from different threads.
  std::mutex mutex;
  std::shared_ptr<const DiffResult> result;
  std::optional<QStringList> paths;
};

// Fills the %d placeholders in order with the locale's digits.
QString formatCounts(QString text, std::initializer_list<int> counts) {
  // "Showing %d of %d files" with 3 and 12 becomes "Showing 3 of 12 files". Counts left over once
  // the placeholders run out are ignored.
  const QLocale locale;
  for (const int count : counts) {
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at < 0) break;
    text.replace(at, 2, locale.toString(count));
  }
  return text;
}

}  // namespace

DiffTextContainerViewController::DiffTextContainerViewController() = default;

DiffTextContainerViewController::~DiffTextContainerViewController() {
  m_diffListener.cancel();
  // The content's view goes back to its controller rather than down with ours.
  if (m_content && m_content->isViewLoaded()) m_content->view()->setParent(nullptr);
  // A view with a parent widget is left for that parent to delete.
  if (m_view && !m_view->parentWidget()) delete m_view.data();
}

DiffTextContainerView* DiffTextContainerViewController::view() {
  if (!m_view) {
    // Has to be assigned before the two calls below, which do nothing while m_view is null.
    m_view = new DiffTextContainerView(this);
    embedContentView();
    layoutBanner();
  }
  return m_view;
}

void DiffTextContainerViewController::setContext(std::shared_ptr<DiffTextContainerContext> context) {
  // The lookup holds the context strongly, so it lives at least until another lookup takes this
  // one's place. Subscriptions are made in viewDidAppear, not here.
  m_contextLookup = [context = std::move(context)] { return context; };
}

std::shared_ptr<DiffTextContainerContext> DiffTextContainerViewController::context() const {
  return m_contextLookup ? m_contextLookup() : nullptr;
}

void DiffTextContainerViewController::setContentViewController(
    std::shared_ptr<DiffTextViewController> content) {
  if (content == m_content) return;
  // Only detached, not deleted: the view belongs to the content's controller.
  if (m_content && m_content->isViewLoaded()) m_content->view()->setParent(nullptr);
  m_content = std::move(content);
  if (m_content) embedContentView();
}

void DiffTextContainerViewController::embedContentView() {
  // Called when the view is made and when content is set; whichever happens second finds both
  // present and does the embedding.
  if (!m_view || !m_content) return;
  QWidget* contentView = m_view->contentView();
  DiffView* contentRoot = m_content->view();
  contentView->layout()->addWidget(contentRoot);
  contentRoot->lower();
  contentRoot->show();
}

void DiffTextContainerViewController::setShowingBanner(bool showing) {
  m_isShowingBanner = showing;
  layoutBanner();
  // Sent on each call, even if the value is the same as before.
  Q_EMIT showingBannerChanged(showing);
}

int DiffTextContainerViewController::bannerInset() const {
  if (!m_view) return 0;
  const QRect strip = m_view->bannerContainerView()->geometry();
  return strip.y() + strip.height();
}

void DiffTextContainerViewController::layoutBanner() {
  if (!m_view) return;
  m_view->placeBanner(m_isShowingBanner);
  // The text keeps its first line below the banner, and gets the room back
  // once the banner left.
  if (m_content && m_content->textView()) m_view->bannerView()->adjustInsets(m_content->textView());
}

void DiffTextContainerViewController::updateBanner(const DiffResult& result) {
  FileSelectionBannerBox* box = view()->box();
  box->updateColours();
  // Starts from the state without an action, so the early returns below need not reset the button
  // or its label.
  box->actionLabel()->hide();
  box->button()->setEnabled(false);

  const int total = int(result.diff().size());
  const std::optional<DiffContext> context = m_content ? m_content->diffContext() : std::nullopt;
  // With fewer than two files there is nothing to choose between, and without a context no
  // selection can be looked up.
  if (total < 2 || !context) return setLabelText(std::nullopt);

  enum class Banner { truncated, filter };
  Banner banner = Banner::truncated;
  int selected = 0;
  int shown = total;
  const DiffFileSelection* selection = fileSelection();
  const std::optional<QStringList> paths =
      selection ? selection->selectedRelativePaths(*context) : std::nullopt;
  // An empty pick counts as all files. If the limit were 50, then of 80 files 3 picked give
  // "Showing 3 of 80", 60 picked give "first 50 of 60", and an empty pick gives "first 50 of 80".
  // An empty pick among 20 files shows no banner.
  if (paths) {
    selected = int(paths->size());
    shown = selected == 0 ? total : selected;
    if (shown > kMaximumShownFiles)
      banner = Banner::truncated;
    else if (selected == 0)
      return setLabelText(std::nullopt);
    else
      banner = Banner::filter;
  } else if (total <= kMaximumShownFiles) {
    return setLabelText(std::nullopt);
  }

  const bool filter = banner == Banner::filter;
  box->actionLabel()->setVisible(filter);
  box->button()->setEnabled(filter);
  if (filter) {
    setLabelText(
        formatCounts(platform::ui::L("diff.banner.filter", "Showing %d of %d files"), {selected, total}));
  } else {
    setLabelText(
        formatCounts(platform::ui::L("diff.banner.truncated",
                                     "Showing first %d of %d files. Select other files to view them."),
                     {kMaximumShownFiles, shown}));
  }
}

void DiffTextContainerViewController::viewDidAppear() {
  view();
  if (const std::shared_ptr<DiffTextContainerContext> current = context()) {
    if (auto pathsPublisher = current->selectedPathsPublisher()) {
      auto resultPublisher = current->diffResultPublisher();
      if (!resultPublisher) {
        m_diffListener.cancel();
      } else {
        // The former streams end before new ones begin, so repeated appearances do not pile up
        // subscriptions.
        m_diffListener.cancel();
        // Shared by both callbacks, which outlive this call. A fresh pair for each subscription
        // keeps values of the former streams out.
        auto latest = std::make_shared<LatestPair>();
        // Either stream may deliver on any thread; the banner is updated on
        // the main thread, later, with the pair as it stood.
        auto handOn = [self = QPointer(this)](std::shared_ptr<const DiffResult> result) {
          QMetaObject::invokeMethod(
              self.data(),
              [self, result] {
                if (self) self->updateBanner(*result);
              },
              Qt::QueuedConnection);
        };
        platform::Subscription results =
            resultPublisher->subscribe([latest, handOn](const std::shared_ptr<const DiffResult>& result) {
              std::shared_ptr<const DiffResult> pair;
              {
                std::lock_guard lock(latest->mutex);
                latest->result = result;
                // A result that arrives before any paths is only stored; the first paths then hand
                // it on. A null result is never handed on.
                if (latest->paths && result) pair = result;
              }
              // Done after the lock is released, so the other stream is not held up meanwhile.
              if (pair) handOn(pair);
            });
        platform::Subscription paths = pathsPublisher->subscribe([latest, handOn](const QStringList& value) {
          std::shared_ptr<const DiffResult> pair;
          {
            std::lock_guard lock(latest->mutex);
            latest->paths = value;
            pair = latest->result;
          }
          if (pair) handOn(pair);
        });
        auto both = std::make_shared<std::pair<platform::Subscription, platform::Subscription>>(
            std::move(results), std::move(paths));
        // Joins both subscriptions into one, so a single cancel ends the two streams together.
        m_diffListener = platform::Subscription([both] {
          both->first.cancel();
          both->second.cancel();
        });
      }
    }
  }
  // The banner starts out of view until a result calls for it.
  applyLabelText();
}

void DiffTextContainerViewController::setLabelText(std::optional<QString> text) {
  // The same text again neither moves the banner nor emits the signal. viewDidAppear therefore
  // calls applyLabelText directly, to place the banner even when the text has not changed.
  if (text == m_labelText) return;
  m_labelText = std::move(text);
  applyLabelText();
}

void DiffTextContainerViewController::applyLabelText() {
  if (!m_labelText) {
    setShowingBanner(false);
    return;
  }
  setShowingBanner(true);
  FileSelectionBannerBox* box = view()->box();
  box->infoLabel()->setText(*m_labelText);
  box->button()->setAccessibleDescription(*m_labelText);
  // The label takes its new width now, not at the next pass of the event
  // loop, so a view grabbed meanwhile shows the whole text.
  box->layout()->activate();
}

void DiffTextContainerViewController::clearFileSelection() {
  // Leaves the banner alone; its text is worked out again when a stream next delivers.
  const std::optional<DiffContext> context = m_content ? m_content->diffContext() : std::nullopt;
  if (!context) return;
  if (DiffFileSelection* selection = fileSelection()) selection->clearSelectedRelativePaths(*context);
}

}  // namespace vantry
