#pragma once

#include "GitKit/historyview/inspector/CIItem.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace vantry {

// The base of the cells of the commit inspector's outline: it holds the
// item shown and draws nothing of its own. The outline gives a cell its item
// and then calls updateCell(), which overwrites everything shown. Main
// thread.
class CommitInspectorCell : public QWidget {
 public:
  // The cell of a kind of row, as the outline asks for it by the kind's
  // raw value (its object name).
  static CommitInspectorCell* make(CIItem::CIItemType type, QWidget* parent);

  explicit CommitInspectorCell(QWidget* parent = nullptr);

  const std::shared_ptr<CIItem>& item() const { return m_item; }
  void setItem(std::shared_ptr<CIItem> item) { m_item = std::move(item); }
  virtual void updateCell() {}

  // Null when the cell has none.
  QLabel* textField() const { return m_textField; }
  QLabel* imageView() const { return m_imageView; }

 protected:
  void setTextField(QLabel* label) { m_textField = label; }
  void setImageView(QLabel* label) { m_imageView = label; }
  // Runs when the cell is first shown in a window, and again in another.
  virtual void didMoveToWindow() {}
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<CIItem> m_item;
  QLabel* m_textField = nullptr;
  QLabel* m_imageView = nullptr;
  QPointer<QWidget> m_window;
};

}  // namespace vantry
