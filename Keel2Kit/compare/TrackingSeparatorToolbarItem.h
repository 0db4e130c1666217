#pragma once

#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include <optional>

namespace vantry {

// A toolbar separator that stands where a divider of a split view stands,
// so that the toolbar's items fall into sections over the split's items. A
// separator with no flexible space before it in its section widens from its
// place up to the divider and draws its hairline there; one after a
// flexible space draws its hairline first and widens from the divider up to
// the items after it, while that space takes the rest. A divider whose item
// before it is hidden stands at the split's leading edge, one whose item
// after it is hidden at its trailing edge. It never takes the room the
// toolbar's other items need. Main thread only.
class TrackingSeparatorToolbarItem : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 1;  // px: the hairline

  // `dividerIndex` 0 is the divider after the split's first item. The split
  // is held weakly.
  TrackingSeparatorToolbarItem(QSplitter* splitView, int dividerIndex, QWidget* parent = nullptr);

  QSplitter* splitView() const { return m_splitView; }
  int dividerIndex() const { return m_dividerIndex; }

  // The divider's x in the coordinates of this item's parent; none without
  // the split, without a parent, or when the split has no such divider.
  std::optional<int> dividerX() const;
  // Where the hairline is, in this item's coordinates.
  int hairlineX() const { return m_hairlineAtEnd ? width() - kMinimumWidth : 0; }

  QSize sizeHint() const override { return {m_width, kMinimumWidth}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What the toolbar's other items need, in px, spacing and margins
  // included: those before this item and those after it (flexible ones
  // need nothing), and whether a flexible one lies before it in its section.
  struct Neighbours {
    int before = 0;
    int after = 0;
    bool flexibleBefore = false;
  };
  Neighbours neighbours() const;
  // Takes the width that reaches the divider; the toolbar lays out again
  // when it changed.
  void track();
  void scheduleTrack();
  void watch(QObject* object);

  QPointer<QSplitter> m_splitView;
  int m_dividerIndex;
  int m_width = kMinimumWidth;
  bool m_hairlineAtEnd = true;
  bool m_trackScheduled = false;
  QPointer<QWidget> m_watchedToolbar;
};

}  // namespace vantry
