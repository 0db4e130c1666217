#pragma once

#include "app/shelf/ShelfTransfer.h"

#include <QWidget>

#include <array>

namespace vantry {
class Keel2ViewController;
}

namespace vantry::app {

class ComparisonSidePlaceholder;

// The comparison window's content: the compare view, with each side's
// placeholder laid over that side's pane while the side has no text.
class ComparisonContentView : public QWidget {
  Q_OBJECT

 public:
  explicit ComparisonContentView(QWidget* parent = nullptr);

  Keel2ViewController* keel2ViewController() const { return m_keel2; }
  ComparisonSidePlaceholder* placeholder(ComparisonSide side) const { return m_placeholders[index(side)]; }
  void setPlaceholderShown(ComparisonSide side, bool shown);
  // The keyboard to the left pane's text, where the change steps start.
  void focusLeftPane();

  static std::size_t index(ComparisonSide side) { return side == ComparisonSide::a ? 0 : 1; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePlaceholders();

  Keel2ViewController* m_keel2;
  std::array<ComparisonSidePlaceholder*, 2> m_placeholders;
};

}  // namespace vantry::app
