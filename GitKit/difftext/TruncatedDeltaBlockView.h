#pragma once

#include "GitKit/difftext/TextBlockDecoratorView.h"

#include <optional>

class QGraphicsOpacityEffect;
class QProgressBar;
class QPropertyAnimation;

namespace vantry {

// The notice over a file whose patch was cut short: it covers the block with
// the text background, shows a busy indicator that fades in, and asks the
// diff's controller for the file's whole patch whenever the user is not
// scrolling: when bound, when it enters a parent, when scrolling stops and
// at every update of the diff text. The same file may be asked for several
// times. Main thread.
class TruncatedDeltaBlockView : public TextBlockDecoratorView {
  Q_OBJECT

 public:
  static constexpr int kFadeInMilliseconds = 600;

  TruncatedDeltaBlockView();
  ~TruncatedDeltaBlockView() override;

  void setBlock(std::shared_ptr<platform::TextBlock> block) override;

  // Starts the indicator's fade from transparent again.
  void fadeInProgress();
  // Follows the controller's scrolling and updates; without a controller an
  // earlier subscription stays.
  void observeScrolling();
  // Asks for the whole patch when the block is a whole delta's and the
  // controller is not scrolling; nothing otherwise.
  void untruncate();

  QProgressBar* progressView() const { return m_progressView; }
  QPropertyAnimation* fadeAnimation() const { return m_fade; }
  bool isObservingScrolling() const { return m_cancellable.has_value(); }

 protected:
  void didMoveToParent() override;

 private:
  struct Observation {
    platform::Subscription scrolling;
    platform::Subscription updates;
    std::optional<bool> lastScrolling;
    std::optional<int> lastCounter;
  };
  void scrollingOrUpdateChanged();

  std::optional<Observation> m_cancellable;
  QProgressBar* m_progressView;
  QGraphicsOpacityEffect* m_opacity;
  QPropertyAnimation* m_fade;
};

}  // namespace vantry
