#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "app/shelf/ComparisonSideText.h"
#include "app/shelf/ShelfTransfer.h"
#include "platform/BackgroundLoad.h"
#include "platform/ui/document/WindowController.h"

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

class QLabel;

namespace vantry {
class Keel2ViewController;
}

namespace vantry::app {

class ComparisonDocument;
class ComparisonDropTarget;
class ComparisonPathControl;
class ComparisonSplitView;
class ComparisonToolbar;
class ComparisonWindow;
class Shelf;

// The controller of a comparison window. After every change of the shelf
// it renews the title, the headings and what each side shows, and starts a
// new comparison run: both texts are shown at once unsegmented, and when
// both sides hold different readable entries the two-way engine compares
// them off the main thread and the result fills the panes. Files are read
// and decoded on the shared pool first, each side's panes empty meanwhile.
// A new start cancels the read or run in progress, whose engine stops and
// whose result is never shown, and nothing reaches a controller that is
// gone. A side whose
// file gives no text shows why in its placeholder and is not compared.
// Main thread only.
class ComparisonWindowController : public platform::ui::WindowController {
  Q_OBJECT

 public:
  explicit ComparisonWindowController(ComparisonDocument* document);
  ~ComparisonWindowController() override;

  ComparisonWindow* comparisonWindow() const;
  ComparisonSplitView* splitView() const;
  Shelf* shelf() const;
  Keel2ViewController* keel2ViewController() const;
  ComparisonToolbar* toolbar() const { return m_toolbar; }
  ComparisonPathControl* pathControl(ComparisonSide side) const { return m_pathControls[index(side)]; }
  ComparisonDropTarget* dropTarget(ComparisonSide side) const { return m_dropTargets[index(side)]; }
  ComparisonDocument* comparisonDocument() const { return m_document; }

  void entriesDidChange();
  void updateWindowTitle();
  void startComparison();

  bool isIgnoringWhitespace() const { return m_isIgnoringWhitespace; }
  void setIgnoringWhitespace(bool ignoring);
  void toggleIgnoreWhitespace();

  // Segment 0 steps to the previous change, segment 1 to the next.
  void navUpOrDown(int segment);
  bool canNavigate() const;

  // The open panel, its first file onto `side` when given; the paste of the
  // clipboard onto a side or, without one, onto the shelf.
  void addDocuments(std::optional<ComparisonSide> side);
  void paste(std::optional<ComparisonSide> side);

  // The numbered changes of the last loaded result; 0 while uncompared.
  int changeCount() const { return m_changeCount; }
  bool isRunning() const { return m_load.isRunning(); }
  // What each side read in the last start; none while its files are read;
  // a read text is ComparedText once the panes show its comparison.
  const SideText& sideText(ComparisonSide side) const { return m_sides[index(side)]; }
  // Whether a side read as binary: the window shows the binary view.
  bool hasBinarySide() const;

 Q_SIGNALS:
  // A run ended: its result is in the panes, or there was none to load.
  void comparisonDidFinish();
  // The navigation's availability or the ignore-whitespace switch changed.
  void validationChanged();

 private:
  // What a start's work hands back: the sides as read when they are not
  // compared, else the comparison of their texts (the sides went ahead).
  using ReadOutcome = std::variant<std::array<SideText, 2>, std::optional<DiffToolAttributedStrings>>;

  static std::size_t index(ComparisonSide side) { return side == ComparisonSide::a ? 0 : 1; }
  // Any thread.
  static std::optional<DiffToolAttributedStrings> comparedTexts(const QString& left, const QString& right,
                                                                bool ignoringWhitespace);
  void sidesDidRead(std::array<SideText, 2> sides, bool distinct);
  // Shows the read texts uncompared (the sides given, or those kept) while
  // a comparison of them runs or when there is none.
  void showReadSides(std::optional<std::array<SideText, 2>> sides, bool comparing);
  void showUncomparedTexts();
  void updateHeadings();
  void updatePlaceholders();
  void runComparison(const QString& left, const QString& right);
  void finishRun(std::optional<DiffToolAttributedStrings> result);
  void countChanges();

  ComparisonDocument* m_document;
  std::array<SideText, 2> m_sides;
  std::array<ComparisonPathControl*, 2> m_pathControls;
  std::array<QLabel*, 2> m_kindLabels;
  std::array<ComparisonDropTarget*, 2> m_dropTargets;
  ComparisonToolbar* m_toolbar = nullptr;
  bool m_isIgnoringWhitespace = false;
  int m_changeCount = 0;
  // The sides' read, then their comparison: one at a time.
  platform::BackgroundLoad m_load;
  bool m_isReading = false;
};

}  // namespace vantry::app
