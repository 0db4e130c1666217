#pragma once

#include "platform/ui/text/TextView.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vantry::test {

// A shown text view in a fixed font and size, offscreen.
class TextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<platform::ui::TextView>();
    view->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    view->resize(400, 300);
    view->show();
    view->setFocus();
    QApplication::processEvents();
  }

  void setText(const QString& text) {
    view->textStorage()->setAttributedString(platform::AttributedString(text));
  }
  QString text() const { return view->textStorage()->attributedString().string(); }

  std::unique_ptr<platform::ui::TextView> view;
};

// Layout settings of a paragraph laid out alone in `font`, as a text view
// of that font makes them.
inline platform::ui::LayoutSettings layoutSettingsFor(const QFont& font, double containerWidth, bool wraps) {
  platform::ui::LayoutSettings result;
  result.font = font;
  const QFontMetricsF metrics(font);
  result.containerWidth = containerWidth;
  result.wrapsLines = wraps;
  result.lineHeight = std::ceil(metrics.height());
  result.tabWidth = 4 * metrics.horizontalAdvance(QLatin1Char(' '));
  result.averageCharWidth = metrics.horizontalAdvance(QLatin1Char('x'));
  return result;
}

}  // namespace vantry::test
