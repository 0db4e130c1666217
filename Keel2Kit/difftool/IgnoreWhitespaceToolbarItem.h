#pragma once

#include "platform/Subscription.h"
#include "platform/ui/commands/Responder.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QIcon>
#include <QPointer>
#include <QString>

namespace vantry {

class DiffToolViewController;

// The toolbar item that shows and toggles ignoring whitespace: one segment,
// selected while the window's difftool view ignores whitespace. A click
// sends the toggle along the command chain; the item changes nothing
// itself. It is shown only while exactly two changesets are selected.
// Main thread only.
class IgnoreWhitespaceToolbarItem : public platform::ui::SegmentedControl {
  Q_OBJECT

 public:
  static inline const QString kIdentifier = QStringLiteral("ignoreWhitespace");
  static inline const QString kToggleIgnoreWhitespaceCommand = QStringLiteral("toggleIgnoreWhitespace");
  static constexpr QSize kImageSize{24, 24};

  explicit IgnoreWhitespaceToolbarItem(QWidget* parent = nullptr);

  // The difftool view whose option the item shows, handed in by the window
  // controller that builds both, when it builds the view (which may be
  // after the item); without one the item looks for the view in its
  // window. Held weakly.
  void setDiffToolViewController(DiffToolViewController* controller);

  // The option of the difftool view in the item's window; false without one.
  bool isIgnoringWhitespace() const;
  // Reads the option into the segment and the tooltip, and follows the
  // selected changesets of the window anew.
  void validate();
  bool isShown() const { return m_isShown; }

  // The state of the toggle command in a window whose difftool view is
  // `controller`: checked with the option, enabled while the view is shown
  // in its window; unchecked and disabled without a view.
  static void commandState(const DiffToolViewController* controller, platform::ui::CommandItemState& state);

  // The picture of the segment: a space bar under a no-entry sign, drawn
  // in the colour the control gives it.
  static QIcon whitespaceImage();

 Q_SIGNALS:
  // A toolbar shows or hides the item's place by it.
  void shownChanged(bool shown);

 private:
  void setShown(bool shown);

  QPointer<DiffToolViewController> m_diffToolViewController;
  platform::Subscription m_cancellable;
  bool m_isShown = true;
};

}  // namespace vantry
