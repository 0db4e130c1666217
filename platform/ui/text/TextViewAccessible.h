#pragma once

#include <QAccessibleWidget>

namespace platform::ui {

class TextView;

// What assistive technology reads of a text view: its characters, caret and
// selection, and where characters are on screen. Offsets are UTF-16.
class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TextViewAccessible(TextView* view);

  // The factory that QAccessible asks for every object.
  static QAccessibleInterface* create(const QString& className, QObject* object);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  TextView* view() const;
  // `read`, the unit of `boundary` kind from `start`, with the view's words
  // for its paragraph in front when it reads a line or paragraph from the
  // paragraph's start.
  QString withPrefix(int start, QAccessible::TextBoundaryType boundary, const QString& read) const;
  // The stretch of `boundary` kind that holds `offset`.
  std::pair<int, int> itemAt(int offset, QAccessible::TextBoundaryType boundary) const;
};

}  // namespace platform::ui
