#pragma once

#include "GitCore/git/Changeset.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QEvent;

namespace vantry {

class CommitInspectorOutlineView;
class CommitInspectorViewController;
class VantryRepoDocument;

namespace bench {

// The application's repository window on the generated 5,000-file commit
// (bench::largeCommit()), its info pane showing the commit inspector.
struct CommitInspectorBenchWindow {
  VantryRepoDocument* document = nullptr;
  CommitInspectorViewController* inspector = nullptr;
  Changeset commit;

  // None when the window has no inspector.
  static std::optional<CommitInspectorBenchWindow> open();
  // Selects the commit from an empty selection, so that no file of the one
  // before is left in the outline to be counted.
  void selectCommitFromNothing() const;
};

// Whether the outline lists changed files.
bool listsFiles(const CommitInspectorOutlineView& outline);

// The moment a repaint of the outline's viewport ends (its cells
// included), for the first such repaint after the last reset that starts
// while `ready` answers true (asked only at paints).
class OutlinePaintProbe : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  OutlinePaintProbe(CommitInspectorOutlineView& outline, std::function<bool()> ready);
  void reset() {
    m_firstPaint.reset();
    m_pending = false;
    ++m_generation;
  }
  std::optional<Clock::time_point> firstPaint() const { return m_firstPaint; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> m_ready;
  std::optional<Clock::time_point> m_firstPaint;
  bool m_pending = false;  // a ready paint started; its pass has not ended
  int m_generation = 0;    // counts resets, so a pass before one is not taken
};

}  // namespace bench
}  // namespace vantry
