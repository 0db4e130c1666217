#pragma once

#include <QFont>

namespace vantry {

// The two text styles of the placeholders, made from the body font (the
// application font, which plays the platform's 13-point body style).

// Title 2: 17 points where the body is 13.
inline QFont title2Font(QFont body) {
  body.setPointSizeF(body.pointSizeF() * 17.0 / 13.0);
  return body;
}

// Headline: the body's size, semibold.
inline QFont headlineFont(QFont body) {
  body.setWeight(QFont::DemiBold);
  return body;
}

}  // namespace vantry
