#pragma once

#include <QColor>

namespace vantry {

// The kit's own colours. Each fixed one is made once and every call returns
// the same object.
class KitColors {
 public:
  static const QColor& commitA();  // the A side of a two-commit comparison; deleted files
  static const QColor& commitB();  // the B side; renamed and copied files
  static const QColor& added();
  static const QColor& modified();
  // The text background of diff views in a dark appearance.
  static const QColor& darkTextBackground();
  // Conflicts in diffs, merges and reference chips; one value per appearance.
  static const QColor& conflict(bool dark);
  static const QColor& conflict();  // in the current appearance
};

}  // namespace vantry
