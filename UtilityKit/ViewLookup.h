#pragma once

#include <QCursor>
#include <QObject>
#include <QPointF>
#include <QSplitter>
#include <QWidget>

#include <optional>

namespace vantry {

// Look-ups in the widget tree and in the tree of controllers (QObject
// parents). `T` may be a class or an interface the objects also derive from.

// The nearest ancestor of type T; never the widget itself.
template <class T>
T* enclosingSuperview(const QWidget* widget) {
  for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
    if (T* match = dynamic_cast<T*>(parent)) return match;
  return nullptr;
}

// The widget itself when it is a splitter, else its nearest splitter ancestor.
inline QSplitter* enclosingSplitView(QWidget* widget) {
  if (auto* splitter = qobject_cast<QSplitter*>(widget)) return splitter;
  return enclosingSuperview<QSplitter>(widget);
}

// Depth first, in child order: the widget itself when it is a T, else the
// first match inside its first child that has one, and so on.
template <class T>
T* firstView(QWidget* widget) {
  if (!widget) return nullptr;
  if (T* match = dynamic_cast<T*>(widget)) return match;
  for (QObject* child : widget->children()) {
    if (auto* childWidget = qobject_cast<QWidget*>(child)) {
      if (T* match = firstView<T>(childWidget)) return match;
    }
  }
  return nullptr;
}

// The pointer in the widget's coordinates; none when the widget is not in a
// shown window.
inline std::optional<QPointF> mouseLocationInView(const QWidget* widget) {
  if (!widget || !widget->window()->isVisible()) return std::nullopt;
  return QPointF(widget->mapFromGlobal(QCursor::pos()));
}

// The nearest parent of type T; never the object itself.
template <class T>
T* enclosingParent(const QObject* object) {
  for (QObject* parent = object ? object->parent() : nullptr; parent; parent = parent->parent())
    if (T* match = dynamic_cast<T*>(parent)) return match;
  return nullptr;
}

inline QPointF center(const QRectF& rect) { return rect.center(); }

}  // namespace vantry
