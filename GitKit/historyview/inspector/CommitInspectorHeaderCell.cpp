/*
 * Builds a header row once, in the constructor: a symbol and a title side by side, both also
 * handed to the base cell. The title takes the spare width, and mouse events pass through to the
 * widget below.
 */
#include "GitKit/historyview/inspector/CommitInspectorHeaderCell.h"

#include "GitKit/historyview/card/SummaryCardStyle.h"
#include "platform/ui/appearance/Icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vantry {

namespace {

constexpr int kLeading = 15;

}  // namespace

CommitInspectorHeaderCell::CommitInspectorHeaderCell(const QString& title, QWidget* parent)
    : CommitInspectorCell(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kLeading, 3, 8, 3);
  auto* image = new QLabel(this);
  // A symbol the theme lacks leaves the image empty.
  const QIcon symbol = platform::ui::Icons::icon(QStringLiteral("list.bullet"));
  // The symbol is a square as high as a line of the cell's font: 16 px at a pixel ratio of 2 asks
  // for 32 device pixels.
  const int size = fontMetrics().height();
  if (symbol.isNull())
    image->hide();
  else
    image->setPixmap(symbol.pixmap(QSize(size, size), devicePixelRatioF()));
  layout->addWidget(image);
  auto* label = new QLabel(title, this);
  label->setFont(summaryCard::headlineFont(this));
  layout->addWidget(label, 1);
  setImageView(image);
  setTextField(label);
}

}  // namespace vantry
