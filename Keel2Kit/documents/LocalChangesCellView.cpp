/*
 * Builds the Workspace row and redraws it from one place, refresh. That runs for each value the
 * shared model publishes and on each palette change, because the folder is a pixmap with its
 * colour baked in. The highlight is only recorded and alters nothing drawn.
 */
#include "Keel2Kit/documents/LocalChangesCellView.h"

#include "GitKit/document/PlaceholderFonts.h"
#include "Keel2Kit/documents/LocalChangesCellModel.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The title style: 15 points where the body is 13.
QFont titleFont(QFont body) {
  // Scales with the body size: 13 points give 15, 10 give about 11.5.
  body.setPointSizeF(body.pointSizeF() * 15.0 / 13.0);
  return body;
}

}  // namespace

LocalChangesCellView::LocalChangesCellView(std::shared_ptr<LocalChangesCellModel> headerModel,
                                           QWidget* parent)
    : QWidget(parent),
      m_headerModel(std::move(headerModel)),
      m_folderSymbol(new QLabel(this)),
      m_title(new QLabel(platform::ui::L("Workspace", "Workspace"), this)) {
  setObjectName(QStringLiteral("LocalChangesCellView"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
  // The symbol and the word share their baseline as text of one line does.
  row->addWidget(m_folderSymbol, 0, Qt::AlignVCenter);
  row->addWidget(m_title, 0, Qt::AlignVCenter);
  row->addStretch(1);
  m_title->setTextFormat(Qt::PlainText);
  const QPointer<LocalChangesCellView> self(this);
  // The current value arrives first, so this subscription also gives the row its first icon and
  // font; the constructor makes no refresh call itself. The QPointer turns null with the widget,
  // so a late value is dropped.
  m_highlightSubscription = m_headerModel->isHighlightedPublisher().subscribe([self](bool highlighted) {
    if (!self) return;
    self->m_highlighted = highlighted;
    self->refresh();
  });
}

LocalChangesCellView::~LocalChangesCellView() = default;

void LocalChangesCellView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refresh();
}

void LocalChangesCellView::refresh() {
  const QFont symbolFont = titleFont(QApplication::font());
  // The folder is as tall as the font's ascent, in logical pixels; the device pixel ratio passed
  // below keeps it sharp on scaled screens.
  const int pixels = QFontMetrics(symbolFont).ascent();
  const QIcon folder = platform::ui::Icons::icon(QStringLiteral("folder.fill"));
  m_folderSymbol->setPixmap(platform::ui::Icons::tinted(
      folder.pixmap(QSize(pixels, pixels), devicePixelRatioF()), SystemColors::color(SystemColor::label)));
  m_title->setFont(title2Font(QApplication::font()));
}

}  // namespace vantry
