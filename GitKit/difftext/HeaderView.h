#pragma once

#include "GitKit/difftext/HeaderDecoratorView.h"

#include <QRectF>

class QMenu;

#include <memory>

namespace vantry {

class DeltaHeaderView;
class DeltaHeaderViewModel;

// The header of one file of the diff, laid over the file's header row: the
// header body of its model, 12 points below its top, built once each time
// the view enters a repository window (or once that window gets its
// document). The floating header at the top of the diff shows one too; there
// it floats: 12 points taller, without background, its content fading with
// the floating header's factor. A double-click opens the file. Main thread.
class HeaderView : public HeaderDecoratorView {
  Q_OBJECT

 public:
  static constexpr double kHeaderHeight = 75;
  static constexpr double kHeaderPadding = 12;

  HeaderView();
  ~HeaderView() override;

  // The content's model; null until the content is built.
  DeltaHeaderViewModel* model() const { return m_model.get(); }
  DeltaHeaderView* content() const { return m_content; }

  // Also hands the block's delta to the model.
  void setBlock(std::shared_ptr<platform::TextBlock> block) override;
  // A header row's range reaches over the whole file: the row's start and
  // the file's length.
  std::optional<platform::TextRange> range() const override;
  double blockHeight() const override;

  bool isFloating() const { return m_floating; }
  void setFloating(bool floating);
  // From -1 to 1; the content's opacity is its square while floating.
  double floatingFactor() const { return m_floatingFactor; }
  void setFloatingFactor(double factor) { m_floatingFactor = factor; }
  void updateFloatingAppearance();

  // The part of the file laid out in the text view's prepared area, in its
  // document coordinates, or the whole file's bounds when none of it is; a
  // null rect when anything needed is missing.
  QRectF visibleBlockRect() const;

  // Builds the content anew from the window's repository; empty without one.
  void rebuildContent();

  // What a right click shows: the window document's menu for the header's
  // file; none without a file or such a document.
  std::unique_ptr<QMenu> fileContextMenu() const;

 protected:
  std::optional<double> topInParent() const override;
  void didMoveToWindow() override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Never handed on: the header's own menu or nothing.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::unique_ptr<DeltaHeaderViewModel> m_model;
  DeltaHeaderView* m_content = nullptr;
  bool m_floating = false;
  double m_floatingFactor = 1.0;
};

}  // namespace vantry
