#pragma once

#include <QWidget>

namespace vantry::app {

class Shelf;

// The sidebar while the shelf is empty: a drop target for files and text.
// Each dropped local file becomes a file entry and dropped text a clipping;
// links to anything else are refused.
class ShelfPlaceholder : public QWidget {
  Q_OBJECT

 public:
  explicit ShelfPlaceholder(Shelf& shelf, QWidget* parent = nullptr);

  bool isDropOver() const { return m_isDropOver; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void setDropOver(bool over);

  Shelf& m_shelf;
  bool m_isDropOver = false;
};

}  // namespace vantry::app
