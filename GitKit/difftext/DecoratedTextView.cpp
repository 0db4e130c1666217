/*
 * Climbs from the widget's parent, never testing the widget itself; the nearest match decides.
 */
#include "GitKit/difftext/DecoratedTextView.h"

#include <QWidget>

namespace vantry {

DecoratedTextView* decoratedTextViewOf(const QWidget* widget) {
  for (QWidget* ancestor = widget ? widget->parentWidget() : nullptr; ancestor;
       ancestor = ancestor->parentWidget()) {
    if (auto* view = dynamic_cast<DecoratedTextView*>(ancestor)) return view;
    // A host's answer ends the search, even when it is null.
    if (auto* host = dynamic_cast<FloatingHeaderHost*>(ancestor)) return host->decoratedTextView();
  }
  return nullptr;
}

}  // namespace vantry
