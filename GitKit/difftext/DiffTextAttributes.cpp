/*
 * Gives the attribute keys of the diff text, each built from a fixed name on the first call of its
 * function and returned by value from then on.
 */
#include "GitKit/difftext/DiffTextAttributes.h"

#include <QString>

namespace vantry {

namespace {

platform::AttributeKey key(const char* name) { return platform::AttributeKey(QString::fromLatin1(name)); }

}  // namespace

platform::AttributeKey diffLineAttribute() {
  // A local static is initialised once, even when threads race for the first call, and needs no
  // order of start-up between source files.
  static const platform::AttributeKey k = key("diffLineAttributeName");
  return k;
}

platform::AttributeKey diffHunkAttribute() {
  static const platform::AttributeKey k = key("diffHunkAttributeName");
  return k;
}

// The edits tell deltas from separators by this key: between two deltas, a stretch of two or more
// characters without a Delta value is replaced by one footer.
platform::AttributeKey deltaAndHeaderAttribute() {
  static const platform::AttributeKey k = key("deltaAndHeader");
  return k;
}

platform::AttributeKey deltaAttribute() {
  static const platform::AttributeKey k = key("com.quendar.GitKit.Delta.attributeKey");
  return k;
}

platform::AttributeKey diffSectionAttribute() {
  static const platform::AttributeKey k = key("com.quendar.GitKit.diffSection");
  return k;
}

platform::AttributeKey miniDiffHighlightAttribute() {
  static const platform::AttributeKey k = key("miniDiffHighlight");
  return k;
}

platform::AttributeKey miniDiffEmptyHighlightAttribute() {
  static const platform::AttributeKey k = key("miniDiffEmptyHighlight");
  return k;
}

platform::AttributeKey footerAttribute() {
  static const platform::AttributeKey k = key("footer");
  return k;
}

}  // namespace vantry
