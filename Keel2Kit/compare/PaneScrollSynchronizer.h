#pragma once

#include "platform/TextRange.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class QEvent;
class QWheelEvent;

namespace vantry {

class MergeToolTextView;
class MergeToolTextViewController;
class OneTwoWayTabViewController;

// The panes of a compare view scroll together: one pane drives, and each
// follower is scrolled so that the segment at the centre of the driver is
// at its centre too. Which pane drives follows the user's hands: the pane
// pressed or typed into, else the one whose text can scroll furthest.
// Holding Alt lets a pane scroll on its own. Main thread only.
class PaneScrollSynchronizer : public QObject {
  Q_OBJECT

 public:
  // The panes are those of `tabs`' split.
  explicit PaneScrollSynchronizer(const OneTwoWayTabViewController& tabs);

  // The pane that scrolls and the panes that follow it; no driver while a
  // single text is shown.
  struct ScrollDriver {
    MergeToolTextViewController* driver = nullptr;
    std::vector<MergeToolTextViewController*> followers;
  };
  ScrollDriver scrollDriver() const;
  // The pane that drives whatever the automatic choice: the one under a
  // mouse press (on its text or its scroll bars) until the button is
  // released, the editable one being typed into until the next release, or
  // the one bringing a range into sight while it does.
  MergeToolTextViewController* overridingDriver() const { return m_overridingDriver; }
  void setOverridingDriver(MergeToolTextViewController* pane) { m_overridingDriver = pane; }
  // Which pane drives after `event` reached `pane` (its text view, its
  // viewport or one of its scroll bars).
  void updateScrollDriver(const QEvent& event, MergeToolTextViewController& pane);

  // The followers take the driver's place, unless Alt is held and not
  // `force`d.
  void updateScrollPositions(bool force);
  // After the panes changed size: now and once more after the layout.
  void refreshScrollPositions();
  double maximumPaneHeightDifference() const;
  // A wheel turned over any pane scrolls the driver; the others follow.
  void scrollWheel(QWheelEvent* event);
  // A pane brings a range into sight: it drives while it does, and all
  // panes follow it, also while Alt is held. A change stepped to (`change`,
  // in the pane's text) then stands level in every pane that can scroll so
  // far, where following alone can leave the panes a line or more apart.
  void reveal(MergeToolTextView& view, const std::function<void()>& scroll,
              std::optional<platform::TextRange> change = std::nullopt);

 private:
  std::vector<MergeToolTextViewController*> panes() const;
  // Puts the segment at `change` of the driver's text at the driver's
  // height in every other pane.
  void level(MergeToolTextViewController& driver, platform::TextRange change);

  const OneTwoWayTabViewController& m_tabs;
  MergeToolTextViewController* m_overridingDriver = nullptr;
  bool m_isUpdatingScrollPositions = false;
};

}  // namespace vantry
