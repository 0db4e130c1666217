#pragma once

#include "GitKit/difftext/FooterAttribute.h"
#include "GitKit/diffview/DiffTextView.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vantry::test {

// A shown, active window with a diff text view over the built text of two
// files, a footer between them: "1.txt" with the hunks "-a +A" and "-e +E"
// (no context), "2.txt" with "-x +y". A line edit follows the view in the
// focus chain.
class DiffTextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    view = new DiffTextView(window.get());
    field = new QLineEdit(window.get());
    layout->addWidget(view);
    layout->addWidget(field);
    window->resize(500, 400);
    setText(twoFiles());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view->setFocus();
  }

  static platform::AttributedString twoFiles() {
    const DeltaRichText first = built(bufferDelta("a\nb\nc\nd\ne\n", "A\nb\nc\nd\nE\n", S("1.txt"), 0));
    const DeltaRichText second = built(bufferDelta("x\n", "y\n", S("2.txt")));
    platform::AttributedString text = textOf(first);
    text.append(footerString());
    text.append(textOf(second));
    return text;
  }

  void setText(platform::AttributedString text) { view->textStorage()->setAttributedString(std::move(text)); }
  QString text() const { return view->textStorage()->attributedString().string(); }
  qsizetype indexOf(const char* part, qsizetype from = 0) const { return text().indexOf(S(part), from); }

  std::unique_ptr<QWidget> window;
  DiffTextView* view = nullptr;
  QLineEdit* field = nullptr;
};

}  // namespace vantry::test
