#pragma once

#include "platform/Published.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// A window that publishes whether the Option key is held in it.
class OptionKeyObserver {
 public:
  virtual ~OptionKeyObserver() = default;
  virtual platform::Publisher<bool> optionKeyPublisher() const = 0;
};

// Momentary segments whose pictures show what a click will do: a resting
// picture, another while the mouse is over the segment, and a third with
// its own tooltip while Option is held (or for good with forceOption). The
// Option state is read live from the keyboard at each refresh, with the one
// predicate that clicks use too; the window's published Option key and the
// mouse moving between segments trigger the refreshes. While the control is
// disabled its pictures are drawn in the disabled colour. With the keyboard
// focus (a toolbar gives it to Tab) a frame shows the segment that the keys
// act on: Left and Right move to the segment beside, Space, Return and Enter
// push it as a click would. Main thread only.
class TrackingSegmentedControl : public platform::ui::SegmentedControl {
  Q_OBJECT

 public:
  struct ImageSet {
    std::optional<QIcon> inside;
    QIcon outside;
    QIcon option;
    QString tooltip;
    QString optionTooltip;
    // What assistive technology calls the segment, without and with
    // Option; the tooltips stand in where these are empty.
    QString name;
    QString optionName;
  };

  static constexpr int kSegmentWidth = 38;

  explicit TrackingSegmentedControl(std::vector<ImageSet> imageSets, QWidget* parent = nullptr);

  bool forceOption() const { return m_forceOption; }
  // Stores the value and refreshes, also when it did not change.
  void setForceOption(bool force);

  // The segment whose interior holds `point`; none on a boundary or outside.
  std::optional<int> segmentIndex(QPoint point) const;
  std::optional<int> segmentThatMouseIsInside() const { return m_segmentThatMouseIsInside; }
  // Follows the mouse to the segment now under it; refreshes on a change.
  void updateSegmentUnderMouse();

  int refreshCount() const { return m_refreshCount; }
  // The segment the keys push while the control has the focus.
  int focusedSegment() const { return m_focusedSegment; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshSegments();
  void show(int segment, const QIcon& icon, const QString& toolTip, const QString& name);
  void observeWindow();

  std::vector<ImageSet> m_imageSets;
  bool m_forceOption = false;
  bool m_isOptionKeyPressed = false;
  platform::Subscription m_optionKeySink;
  std::optional<int> m_segmentThatMouseIsInside;
  bool m_isMouseInside = false;
  int m_refreshCount = 0;
  int m_focusedSegment = 0;
};

}  // namespace vantry
