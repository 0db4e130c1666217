#pragma once

#include "Keel2Kit/model/ChangeNavigation.h"

#include <QObject>

class QKeyEvent;

namespace vantry {

class Keel2ViewController;
class MergeToolTextViewController;

// The steps of a compare view from change to change and from conflict to
// conflict, by command or by arrow key: each selects the segment it lands
// on and brings it into sight, shows a wrap around on the view's overlay,
// and hands a step past the ends to the host as a move to another file.
// Main thread only.
class ChangeNavigator : public QObject {
  Q_OBJECT

 public:
  // Steps in the panes of `view`, which asks its delegate about wrapping
  // and moves between files.
  explicit ChangeNavigator(Keel2ViewController& view);

  // Change steps; `option` wraps at the ends also where the window would
  // move to another file. With no pane driving (a single text) a step moves
  // to another file at once, or does nothing with `option`.
  void nextChange(bool option);
  void previousChange(bool option);
  // Conflict steps in the merged result; they wrap around and do nothing
  // without conflicts or without a middle pane.
  void nextConflict();
  void previousConflict();
  // Takes `step` in `pane`.
  void apply(MergeToolTextViewController& pane, const changeNavigation::Step& step);
  // The arrow keys of the panes' text: Ctrl steps through the conflicts,
  // Alt through the changes wrapping, and plain arrows through the changes
  // of a comparison. False for a key it leaves to the text.
  bool handleKey(QKeyEvent* event);

 Q_SIGNALS:
  // A step wrapped around to the other end of the text.
  void didLoop(changeNavigation::Loop loop);

 private:
  bool wraps(bool option) const;

  Keel2ViewController& m_view;
};

}  // namespace vantry
