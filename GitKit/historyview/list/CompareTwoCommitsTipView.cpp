#include "GitKit/historyview/list/CompareTwoCommitsTipView.h"

#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vantry {

CompareTwoCommitsTipView::CompareTwoCommitsTipView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(12);
  column->setContentsMargins(16, 16, 16, 16);

  QFont titleFont = font();
  titleFont.setPointSizeF(15);
  titleFont.setWeight(QFont::DemiBold);
  auto* titleRow = new QHBoxLayout;
  auto* titleLabel = new QLabel(title(), this);
  titleLabel->setFont(titleFont);
  auto* symbol = new QLabel(this);
  const int side = QFontMetrics(titleFont).height();
  symbol->setPixmap(platform::ui::Icons::tinted(
      platform::ui::Icons::icon(QStringLiteral("rectangle.split.2x1.fill")).pixmap(side, side),
      platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel)));
  titleRow->addWidget(titleLabel);
  titleRow->addStretch(1);
  titleRow->addWidget(symbol);
  column->addLayout(titleRow);

  // Rich text only to space the lines 6 points apart.
  auto* body = new QLabel(this);
  body->setTextFormat(Qt::RichText);
  body->setText(
      QStringLiteral("<p style=\"line-height: 6pt; margin: 0\">%1</p>").arg(message().toHtmlEscaped()));
  body->setWordWrap(true);
  body->setAccessibleName(message());
  column->addWidget(body);

  // Wider only when the title and its symbol need it, so the title is never
  // cut.
  setFixedWidth(std::max(kWidth, titleRow->sizeHint().width()) + column->contentsMargins().left() +
                column->contentsMargins().right());
}

QString CompareTwoCommitsTipView::title() {
  return platform::ui::L("Compare 2 Commits", "Compare 2 Commits");
}

QString CompareTwoCommitsTipView::message() {
  // Ctrl is the key that adds a row to the selection here.
  return platform::ui::L("Ctrl+click a second commit to compare it side-by-side with the selected commit.",
                         "Ctrl+click a second commit to compare it side-by-side with the selected commit.");
}

}  // namespace vantry
