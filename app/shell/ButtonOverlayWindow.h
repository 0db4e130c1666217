#pragma once

#include "app/shell/ButtonOverlayState.h"
#include "platform/ui/overlay/OverlayWindow.h"

#include <memory>

namespace vantry::app {

class ShortcutButton;

// An overlay panel holding one large capsule button at the lower right of
// the window it follows. What the button shows and does is its `State`,
// which the owner may change while the panel is shown. Main thread only.
class ButtonOverlayWindow : public platform::ui::OverlayWindow {
  Q_OBJECT

 public:
  using State = ButtonOverlayState;

  // The stack around the button: at least this wide, inside this padding.
  static constexpr int kMinimumStackWidth = 480;
  static constexpr int kPadding = 20;

  explicit ButtonOverlayWindow(std::shared_ptr<State> state);

  State& state() const { return *m_state; }
  ShortcutButton* button() const { return m_button; }

  // Lower-right corner on the reference rectangle's lower-right corner; the
  // panel keeps its size.
  void updateFrame(const QRect& reference) override;

 private:
  void showState();

  std::shared_ptr<State> m_state;
  ShortcutButton* m_button;
};

}  // namespace vantry::app
