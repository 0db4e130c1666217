#pragma once

#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"
#include "platform/ui/controls/Popover.h"

#include <QPointer>
#include <QWidget>

namespace vantry {

// The control at the head of a compare or merge pane that names where the
// shown file comes from: "Ours" or "Theirs" on a background that lights up
// while active, or the A or B square in that side's colour. A click opens a
// popover describing the revision. The A and B squares are plain pictures,
// not clickable, while the model has no repository controller; the button
// looks again whenever its model publishes. Active means the pointer is
// over it or its popover is open. Main thread.
class FileInReferenceButton : public QWidget {
 public:
  static constexpr int kSideBadgeHeight = 16;
  static constexpr int kHorizontalPadding = 6;
  static constexpr int kBottomPadding = 1;
  static constexpr double kCornerWidth = 4;
  static constexpr double kCornerHeight = 3.5;

  explicit FileInReferenceButton(FileInReferenceButtonModel* model, QWidget* parent = nullptr);

  FileInReferenceButtonModel* model() const { return m_model; }
  bool isClickable() const { return m_isClickable; }
  bool isHovering() const { return m_isHovering; }
  bool isShowingPopover() const { return m_popover != nullptr; }
  bool isActive() const { return m_isHovering || isShowingPopover(); }
  // Null while closed.
  platform::ui::Popover* popover() const { return m_popover; }
  // The label of the conflict sides; empty for A and B.
  QString text() const;
  QColor textColour() const;
  QColor backgroundColour() const;
  QFont textFont() const;

  // What a click does.
  void showPopover();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Space, Return and Enter open the popover as a click does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool isSide() const;
  void reevaluate();
  void setHovering(bool hovering);

  QPointer<FileInReferenceButtonModel> m_model;
  bool m_isClickable = false;
  bool m_isHovering = false;
  QPointer<platform::ui::Popover> m_popover;
};

}  // namespace vantry
