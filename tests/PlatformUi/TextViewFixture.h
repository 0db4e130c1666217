#pragma once

#include "platform/ui/text/TextView.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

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

}  // namespace vantry::test
