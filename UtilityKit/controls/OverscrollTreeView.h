#pragma once

#include <QTreeView>

namespace vantry {

// A list that may scroll up to half its visible height past its last row,
// so the last rows can be read away from the window's bottom edge. Scrolls by
// pixel.
class OverscrollTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit OverscrollTreeView(QWidget* parent = nullptr);

  bool isOverscrollEnabled() const { return m_overscrollEnabled; }
  void setOverscrollEnabled(bool enabled);

  // The height the content scrolls over: a document taller than the bounds
  // gains half the bounds height, rounded half away from zero.
  static double documentHeight(double contentHeight, double boundsHeight, bool overscrollEnabled);

 protected:
  void updateGeometries() override;

 private:
  bool m_overscrollEnabled = true;
};

}  // namespace vantry
