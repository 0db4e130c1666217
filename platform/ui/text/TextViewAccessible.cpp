/*
 * Presents a TextView to assistive technology through Qt's accessible text interface. Nothing is
 * cached here: calls ask the view, its text storage and its paragraph index afresh, so answers
 * follow the current text. Reads by unit at, before or after an offset take their bounds from
 * itemAt and finish in textAtOffset, which fetches the text and lets withPrefix put the view's
 * words in front. Selection and caret changes both set the view's one selected range, a caret
 * being a range of length zero.
 */
#include "platform/ui/text/TextViewAccessible.h"

#include "platform/ui/text/TextView.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform::ui {

TextViewAccessible::TextViewAccessible(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

// The cast decides, not the class name, so subclasses of TextView are served too. Null leaves the
// object to other factories.
QAccessibleInterface* TextViewAccessible::create(const QString&, QObject* object) {
  if (auto* view = qobject_cast<TextView*>(object)) return new TextViewAccessible(view);
  return nullptr;
}

// The cast holds because the constructor takes nothing but a TextView.
TextView* TextViewAccessible::view() const { return static_cast<TextView*>(widget()); }

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  // With two base classes the text interface lies at its own address within the object, so the
  // pointer must be converted before it becomes void*.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = view()->isEditable();
  state.readOnly = !view()->isEditable();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

QString TextViewAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return view()->textStorage()->attributedString().string();
  return QAccessibleWidget::text(t);
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  const TextRange range = view()->selectedRange();
  // An empty range is a caret and not a selection, in step with selectionCount; it reports 0 and
  // 0.
  const bool exists = selectionIndex == 0 && !range.isEmpty();
  *startOffset = exists ? int(range.location) : 0;
  *endOffset = exists ? int(range.end()) : 0;
}

int TextViewAccessible::selectionCount() const { return view()->selectedRange().isEmpty() ? 0 : 1; }

void TextViewAccessible::addSelection(int startOffset, int endOffset) {
  // The view has a single selection, so adding one replaces it.
  setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) view()->setSelectedRange(TextRange{view()->caretPosition(), 0});
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // The ends may come in either order: 9 and 4 give location 4 and length 5.
  const int start = std::min(startOffset, endOffset);
  view()->setSelectedRange(TextRange{start, std::max(startOffset, endOffset) - start});
}

int TextViewAccessible::cursorPosition() const { return int(view()->caretPosition()); }

void TextViewAccessible::setCursorPosition(int position) { view()->setSelectedRange(TextRange{position, 0}); }

QString TextViewAccessible::text(int startOffset, int endOffset) const {
  const qsizetype length = view()->textStorage()->length();
  const qsizetype start = std::clamp<qsizetype>(startOffset, 0, length);
  // Clamping the end against the start keeps the length from going negative: in a text of 10,
  // offsets 7 and 3 read nothing, and -2 and 50 read it all.
  const qsizetype end = std::clamp<qsizetype>(endOffset, start, length);
  return view()->textStorage()->text(TextRange{start, end - start});
}

int TextViewAccessible::characterCount() const { return int(view()->textStorage()->length()); }

std::pair<int, int> TextViewAccessible::itemAt(int offset, QAccessible::TextBoundaryType boundary) const {
  const TextStorage& storage = *view()->textStorage();
  // The length itself is allowed, as a caret may stand after the last character.
  const qsizetype position = std::clamp<qsizetype>(offset, 0, storage.length());
  const ParagraphIndex& paragraphs = view()->paragraphs();
  const TextRange paragraph = paragraphs.range(paragraphs.paragraphAt(position));
  switch (boundary) {
    case QAccessible::NoBoundary:
      return {0, int(storage.length())};
    case QAccessible::ParagraphBoundary:
      return {int(paragraph.location), int(paragraph.end())};
    case QAccessible::LineBoundary: {
      TextRange line;
      view()->lineFragmentRect(position, nullptr, &line);
      return {int(line.location), int(line.end())};
    }
    default: {
      const auto kind = boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                        : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                : QTextBoundaryFinder::Sentence;
      // The finder sees this paragraph alone, so no unit crosses into another, and its positions
      // count from the paragraph's start until the location is added back.
      const QString text = storage.text(paragraph);
      QTextBoundaryFinder finder(kind, text);
      finder.setPosition(position - paragraph.location);
      // An offset on a boundary takes the unit that begins there. For words, with "one two" in a
      // paragraph at 10, offset 15 is 5 within it; the boundaries around that are 4 and 7, giving
      // 14 and 17.
      const qsizetype start = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
      finder.setPosition(std::max<qsizetype>(0, start));
      qsizetype end = finder.toNextBoundary();
      // The finder answers -1 when no boundary follows, so a position at the paragraph's end
      // yields an empty unit there.
      if (end < 0) end = text.size();
      return {int(paragraph.location + std::max<qsizetype>(0, start)), int(paragraph.location + end)};
    }
  }
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
  const auto [start, end] = itemAt(offset, boundaryType);
  *startOffset = start;
  *endOffset = end;
  // The offsets cover the stored text only, so a prefix makes the string longer than the range
  // they span.
  return withPrefix(start, boundaryType, text(start, end));
}

QString TextViewAccessible::withPrefix(int start, QAccessible::TextBoundaryType boundary,
                                       const QString& read) const {
  if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary) return read;
  const ParagraphIndex& paragraphs = view()->paragraphs();
  const TextRange paragraph = paragraphs.range(paragraphs.paragraphAt(start));
  // A wrapped paragraph's later rows go on with what its first row began.
  if (paragraph.location != start) return read;
  const QString prefix = view()->accessiblePrefix(paragraph);
  return prefix.isEmpty() ? read : prefix + QLatin1Char(' ') + read;
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
  const int itemStart = itemAt(offset, boundaryType).first;
  if (itemStart <= 0) {
    *startOffset = *endOffset = 0;
    return QString();
  }
  // The position just before this unit lies in the previous one: for a word starting at 14, offset
  // 13 finds the space, a unit of its own.
  return textAtOffset(itemStart - 1, boundaryType, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  const int itemEnd = itemAt(offset, boundaryType).second;
  if (itemEnd >= characterCount()) {
    *startOffset = *endOffset = characterCount();
    return QString();
  }
  // The end is exclusive, so it is looked up as it stands.
  return textAtOffset(itemEnd, boundaryType, startOffset, endOffset);
}

QRect TextViewAccessible::characterRect(int offset) const {
  // Past the last character the range is empty, which asks for the place of a caret instead of a
  // character.
  const TextRange range{offset, offset < characterCount() ? 1 : 0};
  // Taking away the scroll offset turns content coordinates into viewport ones: y 500 scrolled by
  // 480 is at 20. offsetAtPoint goes the other way and adds it.
  const QRectF rect = view()->boundingRect(range).translated(-view()->contentOffset());
  return QRect(view()->viewport()->mapToGlobal(rect.topLeft().toPoint()), rect.size().toSize());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = view()->viewport()->mapFromGlobal(point);
  return int(view()->characterIndexAt(QPointF(local) + view()->contentOffset()));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // An end before the start gives length zero, so the start alone is scrolled to.
  view()->scrollRangeToVisible(TextRange{startIndex, std::max(0, endIndex - startIndex)});
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return QString();
}

}  // namespace platform::ui
