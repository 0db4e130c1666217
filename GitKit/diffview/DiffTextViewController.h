#pragma once

#include "GitKit/difftext/DiffTextUpdatable.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "GitKit/difftext/TextBlockDecorator.h"
#include "GitKit/difftext/UntruncationController.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "GitKit/diffview/DiffTextHighlighter.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/DiffView.h"
#include "GitKit/diffview/FloatingHeaderView.h"
#include "GitKit/diffview/HasDiffContext.h"
#include "GitKit/diffview/HighlightTransport.h"
#include "Utilities/DidSet.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class DiffTextController;
class TextBlockDecoratorView;

// Shows the diff of many files as one scrolling text. It assembles the text
// system (a DiffTextView painted by a DiffLayoutManager and coloured by a
// DiffTextHighlighter, inside a DiffView), lays the overlay views of file
// headers, status lines and truncated files over the text, and keeps a
// placeholder for an empty diff and a loading box around it. What the text
// says is its DiffTextController's, which a subclass makes on the first
// appearance of the view and which edits the text view's storage.
//
// For the overlay views it tells whether the user is scrolling (until 0.2 s
// after the last scroll) and counts bursts of text changes (0.4 s after the
// last change of a burst). Always held by a shared pointer. Main thread,
// except the show and hide operations (any thread).
class DiffTextViewController : public QObject,
                               public std::enable_shared_from_this<DiffTextViewController>,
                               public TextBlockDecoratorManager,
                               public DiffTextUpdatable,
                               public HasDiffContext,
                               public UntruncationController {
  Q_OBJECT

 public:
  static constexpr int kScrollingEndMs = 200;
  static constexpr int kUpdateSettleMs = 400;
  static constexpr int kLoadingFadeDelayMs = 300;
  static constexpr int kLoadingFadeMs = 650;

  // Tokens for the text's hunks are asked for through `transport`, which
  // must outlive the controller.
  explicit DiffTextViewController(HighlightTransport& transport = HighlightTransport::service());
  ~DiffTextViewController() override;

  // The root view, its text system made on first call. It belongs to the
  // controller until a parent widget takes it.
  DiffView* view();
  bool isViewLoaded() const { return m_view != nullptr; }

  // None before the view is loaded.
  DiffTextView* textView() const { return m_textView; }
  DiffLayoutManager* layoutManager() const { return m_layoutManager; }
  DiffTextHighlighter* highlighter() const { return m_highlighter; }
  QLabel* placeholder() const { return m_placeholder; }
  QFrame* loadingBox() const { return m_loadingBox; }
  QProgressBar* progressView() const { return m_progressView; }
  // The loading box's opacity, from 0 to 1.
  double loadingBoxAlpha() const;
  TextBlockDecorator<FileTableBlock>* fileBlockDecorator() const { return m_fileBlockDecorator; }
  // None until the view first appeared; never replaced after.
  const std::shared_ptr<DiffTextController>& diffTextController() const { return m_diffTextController; }

  // The pinned header over the top of the text, when one is set: it is
  // told to follow the text after scrolling, resizing and every change of
  // the text (forced once a burst of changes settled).
  using FloatingHeaderUpdate = std::function<void(bool force)>;
  void setFloatingHeader(FloatingHeaderUpdate update) { m_floatingHeader = std::move(update); }
  bool hasFloatingHeader() const { return bool(m_floatingHeader); }
  // The sticky file header over the text; none before the view is loaded.
  FloatingHeaderView* floatingHeaderView() const { return m_floatingHeaderView; }

  // The working copy's diff unless a subclass shows another kind.
  std::optional<DiffContext> diffContext() const override;

  // Either the text or the placeholder is shown; the loading box lies over
  // both. Each runs at once on the main thread; called elsewhere, it runs on
  // a later turn of the main thread while the controller lives, and the
  // caller does not wait for it.
  void showPlaceholder();
  void showDiff();
  // In place of the diff: `text`, the words of why it could not be made;
  // the loading indicator ends. showPlaceholder() and showDiff() take it
  // away again.
  void showFailure(const QString& text);
  // The failure shown; none while the placeholder or the diff is.
  const std::optional<QString>& failureText() const { return m_failureText; }
  // The box shows at once, transparent, and fades in after a short delay,
  // so that quick loads do not flash it.
  void showLoadingIndicator();
  void hideLoadingIndicator();

  // Each time the view is shown: makes the diff text controller the first
  // time the view is visible, and brings the floating header up to date.
  virtual void viewDidAppear();
  // Every scroll of the text.
  void handleScroll();

  bool isScrolling() const override { return m_isScrolling.wrappedValue(); }
  platform::Publisher<bool> isScrollingPublisher() const override {
    return m_isScrolling.projectedValue().publisher();
  }
  int diffTextUpdateCounter() const { return m_diffTextUpdateCounter.wrappedValue(); }
  platform::Publisher<int> diffTextUpdateCounterPublisher() const override {
    return m_diffTextUpdateCounter.projectedValue().publisher();
  }
  // The base has no way to fetch a whole patch: a subclass that shows cut
  // short files asks its source.
  void untruncateDelta(const Delta& delta) override;

  // An empty text always starts over; otherwise an update starts over
  // while the window's repository has conflicts.
  bool wantsFullReload() override;
  platform::ui::TextStorage* textStorage() override;
  void moveToBeginningOfDocument() override;
  void diffTextDidUpdate() override;

  // File headers, status lines, truncated files; empty before the view is
  // loaded.
  std::vector<TextBlockDecoratable*> decorators() const override;

 protected:
  // The controller of the text that this controller shows.
  virtual std::shared_ptr<DiffTextController> makeDiffTextController() = 0;
  // A new overlay view for a file's header row.
  virtual TextBlockDecoratorView* makeHeaderView();

 private:
  // Runs `body` with this controller as the show and hide operations say.
  void onMain(const std::function<void(DiffTextViewController&)>& body);
  void loadView();
  void viewDidLoad();
  void forgetDecorators();
  void forgetTextView();
  void updatePaintStyle();
  void placeLoadingBox();
  void updateFloatingHeader(bool force) const;
  void textDidSettle();
  // While the text comes in over several turns, the highlighter colours
  // only what is in sight; the rest once the update ended.
  void followUpdating();

  HighlightTransport& m_transport;
  QPointer<DiffView> m_view;
  QPointer<DiffTextView> m_textView;
  QPointer<FloatingHeaderView> m_floatingHeaderView;
  QPointer<DiffLayoutManager> m_layoutManager;
  QPointer<DiffTextHighlighter> m_highlighter;
  QPointer<QLabel> m_placeholder;
  std::optional<QString> m_failureText;  // main thread
  QPointer<QFrame> m_loadingBox;
  QPointer<QGraphicsOpacityEffect> m_loadingOpacity;
  QPointer<QProgressBar> m_progressView;
  std::vector<std::unique_ptr<TextBlockDecoratable>> m_blockDecorators;
  TextBlockDecorator<FileTableBlock>* m_fileBlockDecorator = nullptr;
  FloatingHeaderUpdate m_floatingHeader;
  std::shared_ptr<DiffTextController> m_diffTextController;
  DidSet<bool> m_isScrolling{false};
  QTimer m_scrollingTimer;
  QTimer m_updateTimer;
  DidSet<int> m_diffTextUpdateCounter{0};
};

}  // namespace vantry
