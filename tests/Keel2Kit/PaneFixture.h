/*
 * Shows a single text pane holding one side of a real two-way comparison, for tests that look at
 * the pixels it paints. makePane() has to run first: it compares the texts, builds view and
 * controller, sets the style and shows the pane. The other helpers then read from that pane, and
 * onScreen() turns document points into points of the image that grab() returns.
 */
#pragma once

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/panes/PaneStyle.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace vantry::test {

// Plain, well-apart colours in place of a theme: the probes only need to
// tell each painter's colour from the others.
inline PaneStyle testPaneStyle(bool dark) {
  PaneStyle style;
  style.diffFont = QFont(QStringLiteral("DejaVu Sans Mono"), 11);
  style.gutterFont = QFont(QStringLiteral("DejaVu Sans Mono"), 8);
  style.textBackground = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
  style.text = dark ? QColor(230, 230, 230) : QColor(20, 20, 20);
  style.secondaryLabel = dark ? QColor(150, 150, 150) : QColor(110, 110, 110);
  style.tertiaryLabel = dark ? QColor(100, 100, 100) : QColor(170, 170, 170);
  style.selectedText = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  style.conflict = QColor(230, 190, 0);
  const QColor bases[] = {QColor(0, 120, 255), QColor(40, 170, 60),  QColor(220, 50, 50),
                          QColor(230, 190, 0), QColor(150, 80, 200), QColor(240, 140, 20)};
  for (size_t i = 0; i < 6; ++i) {
    const QColor base = bases[i];
    // Mixes the base colour with the background, share 0 giving the base and 1 the background. On
    // white, a red of 0 at share 0.6 becomes 0.6 * 255 = 153. The background is read from style,
    // so it has to be set before this loop.
    const auto toward = [&](double share) {
      const QColor bg = style.textBackground;
      return QColor::fromRgbF(float(base.redF() + (bg.redF() - base.redF()) * share),
                              float(base.greenF() + (bg.greenF() - base.greenF()) * share),
                              float(base.blueF() + (bg.blueF() - base.blueF()) * share));
    };
    style.shades[i] = {base, toward(0.725), toward(0.875), toward(0.0), toward(0.6), toward(0.1)};
  }
  style.shades[0].faintFillColor = style.textBackground;
  return style;
}

// One shown pane holding one side of a comparison made by the engine.
class PaneTest : public ::testing::Test {
 protected:
  void makePane(const QString& left, const QString& right, bool showRight, bool dark = false) {
    const auto result = compareTexts(left, right, false, true, true);
    // A fatal assertion leaves only makePane(), not the test that called it.
    ASSERT_TRUE(result.has_value());
    comparison = *result;
    // The controller, a child of its view, goes before the view it replaces.
    controller.reset();
    view = std::make_unique<MergeToolTextView>();
    controller = std::make_unique<MergeToolTextViewController>(view.get());
    style = testPaneStyle(dark);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, style.textBackground);
    palette.setColor(QPalette::Text, style.text);
    view->setPalette(palette);
    // Text and style are looked up at each call through `this`, so the function can be installed
    // before the text is set. An index without a type gets the context colour.
    view->layoutManager().setSegmentFillColor([this](std::int64_t index) {
      const auto type = segmentTypeOfSegmentIndex(text(), index);
      return style.shadesOf(type.value_or(SegmentType::context)).faintFillColor;
    });
    view->textStorage()->setAttributedString(showRight ? *comparison.right : *comparison.left);
    controller->setStyle(style);
    view->resize(480, 320);
    controller->viewWillAppear();
    view->show();
    QApplication::processEvents();
  }

  const platform::AttributedString& text() const { return view->textStorage()->attributedString(); }

  QImage grab() { return view->viewport()->grab().toImage(); }

  // The viewport point of a document point.
  QPoint onScreen(QPointF document) const { return (document - view->contentOffset()).toPoint(); }

  DiffToolAttributedStrings comparison;
  PaneStyle style;
  // Members are destroyed in reverse order, so the controller goes before the view. The other way
  // round, the view would delete its child and the unique_ptr would delete it again.
  std::unique_ptr<MergeToolTextView> view;
  std::unique_ptr<MergeToolTextViewController> controller;
};

}  // namespace vantry::test
