#pragma once

#include <QFrame>
#include <QMargins>

namespace vantry {

// What a super header needs of the scroll view it overlaps: the widget to
// map its bottom edge into, and that view's content insets (the room kept
// free around the scrolled content, in pixels). The diff text view answers
// with its viewport margins.
class InsetScrollView {
 public:
  virtual ~InsetScrollView() = default;
  virtual QWidget* insetWidget() = 0;
  virtual QMargins contentInsets() const = 0;
  virtual void setContentInsets(const QMargins& insets) = 0;
};

// A header above a whole diff, such as the diff text container's file-count
// banner. It overlaps the top of the diff's scroll view, so that view's
// top content inset must reach the header's bottom edge, or the first lines
// of the diff would lie under it. The floating file header hangs from its
// bottom edge and has it adjust the insets whenever the window updates.
// Main thread.
class SuperDiffHeaderView : public QFrame {
  Q_OBJECT

 public:
  // The header's height, in pixels, while the container shows it.
  static constexpr int kStandardHeight = 31;

  explicit SuperDiffHeaderView(QWidget* parent = nullptr);

  // Makes the top content inset of `scrollView` the header's bottom edge in
  // that view's coordinates (0 once the header lies above it), and the
  // other insets 0. Nothing happens without a scroll view or when the top
  // inset is that already. The scrolled content keeps its place: the
  // insets move the viewport, not the content in it.
  void adjustInsets(InsetScrollView* scrollView) const;

  QSize sizeHint() const override;
};

// A container view that shows a super header above its diff.
class HasSuperDiffHeaderView {
 public:
  virtual ~HasSuperDiffHeaderView() = default;
  // Null when none is shown.
  virtual SuperDiffHeaderView* superDiffHeaderView() const = 0;
};

}  // namespace vantry
