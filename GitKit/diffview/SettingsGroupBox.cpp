/*
 * Builds a settings group: a header row with a tinted symbol and an enlarged bold title, above a
 * framed panel whose row layout starts empty and is filled through contentLayout(). The symbol is
 * a pixmap with its colour baked in, so the constructor tints it once and changeEvent tints it
 * again on a palette change. Widgets and layouts belong to the Qt parent tree, which deletes them.
 */
#include "GitKit/diffview/SettingsGroupBox.h"

#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

namespace {

// The third title size of the desktop's type scale, in points, against its
// 13 point body text.
constexpr double kTitleSize = 15;
constexpr double kBodySize = 13;
constexpr int kPadding = 10;

}  // namespace

SettingsGroupBox::SettingsGroupBox(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent),
      m_symbol(symbol),
      m_symbolLabel(new QLabel(this)),
      m_titleLabel(new QLabel(title, this)) {
  QFont titleFont = font();
  // Scales the inherited point size instead of setting 15 outright, so the title keeps its ratio
  // to the body text: 13 points give 15, 26 give 30.
  titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleSize / kBodySize);
  titleFont.setBold(true);
  m_titleLabel->setFont(titleFont);
  m_titleLabel->setObjectName(QStringLiteral("title"));
  m_symbolLabel->setObjectName(QStringLiteral("symbol"));

  auto* header = new QHBoxLayout();
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(m_symbolLabel);
  header->addWidget(m_titleLabel);
  header->addStretch();

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setObjectName(QStringLiteral("box"));
  m_content = new QHBoxLayout(frame);
  m_content->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(header);
  layout->addWidget(frame);
  // Comes after the title font is set, because tintSymbol() measures the title label.
  tintSymbol();
}

QString SettingsGroupBox::title() const { return m_titleLabel->text(); }

void SettingsGroupBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) tintSymbol();
  QWidget::changeEvent(event);
}

void SettingsGroupBox::tintSymbol() {
  // The symbol is a square as tall as a line of the title, so the two match in height.
  const int side = m_titleLabel->fontMetrics().height();
  const QColor colour = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel,
                                                          platform::ui::Appearance::isDark(palette()));
  const QPixmap image = platform::ui::Icons::icon(m_symbol).pixmap(side, side);
  m_symbolLabel->setPixmap(platform::ui::Icons::tinted(image, colour));
}

}  // namespace vantry
