#pragma once

#include <QImage>
#include <QString>

namespace vantry {

// The name and the drawing of an initials placeholder. The image is a
// template: only its opacity counts, and whoever shows it tints it with the
// label colour of the current appearance.
class InitialsPlaceholder {
 public:
  // "placeholder-initials-" and the initials.
  static QString imageName(const QString& initials);
  // The initials in the bold system font of 20 points, in an image 4 points
  // wider and higher than the text, at twice the point resolution.
  static QImage draw(const QString& initials);
  static bool isTemplate(const QImage& image);
};

}  // namespace vantry
