#include "GitKit/historyview/references/ReferenceChip.h"
#include "GitKit/historyview/references/ReferenceLabel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

const QStringList kTitles = {
    S("HEAD"), S("main"),   S("origin/main"), S("v1.2.3"),          S("feature/fit-text"),
    S("OURS"), S("THEIRS"), S("\u2026"),      S("release-2024.11"), S("wip")};
// Body text sizes users pick; each gives other fractional advances.
const std::vector<double> kFontSizes = {8, 9, 9.5, 10, 11, 12, 13, 15};

// Sets the application's font for one scope, as the user's setting would.
class ApplicationFont {
 public:
  explicit ApplicationFont(double pointSize) : m_saved(QApplication::font()) {
    QFont font(S("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    QApplication::setFont(font);
  }
  ~ApplicationFont() { QApplication::setFont(m_saved); }

 private:
  QFont m_saved;
};

// The columns of the chip's text, between its inner margins, as drawn.
QImage textColumns(ReferenceLabel& label, int width, int textWidth) {
  const int height = label.sizeHint().height();
  label.setGeometry(QRect(0, 0, width, height));
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  label.paint(painter);
  painter.end();
  return image.copy(ReferenceLabel::kInnerMargin, 0, textWidth, height);
}

}  // namespace

// At its natural width a chip shows its whole title; narrower, it cuts it.
TEST(ReferenceChipFit, EveryTitleFitsItsChipAtEveryFontSize) {
  for (const double size : kFontSizes) {
    const ApplicationFont font(size);
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium}) {
      for (const QString& title : kTitles) {
        SCOPED_TRACE(testing::Message()
                     << size << " pt, weight " << int(weight) << ", " << title.toStdString());
        ReferenceChip chip(title, Qt::darkBlue, weight);
        chip.resize(chip.sizeHint());
        EXPECT_EQ(chip.shownTitle(), title);
        if (chip.width() > ReferenceChip::kMinimumWidth && title.size() > 1) {
          chip.resize(chip.width() - 3, chip.height());
          EXPECT_NE(chip.shownTitle(), title) << "a narrower chip cuts its title";
        }
      }
    }
  }
}

// The history row's chips: the text drawn at the natural width is the text
// drawn with room to spare.
TEST(ReferenceLabelFit, EveryTitleFitsItsLabelAtEveryFontSize) {
  for (const double size : kFontSizes) {
    const ApplicationFont font(size);
    for (const QString& title : kTitles) {
      SCOPED_TRACE(testing::Message() << size << " pt, " << title.toStdString());
      ReferenceLabel label(
          {title, Qt::white, [](bool) { return QColor(Qt::darkBlue); }, QFont::Normal, false});
      const int natural = ReferenceLabel::naturalSize(label.data()).width();
      const int textWidth = natural - 2 * ReferenceLabel::kInnerMargin;
      const QImage roomy = textColumns(label, natural + 20, textWidth);
      EXPECT_EQ(textColumns(label, natural, textWidth), roomy) << "the title is cut at its own width";
      if (title.size() > 1) {
        EXPECT_NE(textColumns(label, natural - 3, textWidth), roomy) << "the probe sees a cut title";
      }
    }
  }
}
