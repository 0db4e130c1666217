/*
 * Shows a title beside an object id that a click copies, replacing the id with a short
 * confirmation until a timer brings it back. The button and the confirmation label are neighbours
 * in one row, and setDidCopy() shows one while hiding the other. Hover colour follows the enter
 * and leave events of the button alone.
 */
#include "GitKit/historyview/card/SHAView.h"

#include "GitKit/historyview/card/SummaryCardStyle.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

SHAView::SHAView(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent),
      m_value(value),
      m_titleLabel(new QLabel(title, this)),
      m_valueButton(new QPushButton(value, this)),
      //: Shown for a moment in place of an object id that was just copied.
      m_copiedLabel(new QLabel(L("commit-summary.sha.copied", "Copied"), this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_titleLabel->setFont(summaryCard::calloutFont(this));
  summaryCard::setTertiaryText(m_titleLabel);
  m_titleLabel->setFixedWidth(summaryCard::kAvatarColumnWidth);
  m_titleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(m_titleLabel);

  m_valueButton->setFlat(true);
  m_valueButton->setFont(summaryCard::idFont(this));
  m_valueButton->setCursor(Qt::PointingHandCursor);
  // Sets no text colour, leaving that to the palette that setHovering() changes.
  m_valueButton->setStyleSheet(
      QStringLiteral("QPushButton { border: none; padding: 0px; text-align: left; }"));
  m_valueButton->installEventFilter(this);
  connect(m_valueButton, &QPushButton::clicked, this, [this] { copy(); });
  row->addWidget(m_valueButton);

  m_copiedLabel->setFont(summaryCard::idFont(this));
  summaryCard::setSecondaryText(m_copiedLabel);
  m_copiedLabel->hide();
  row->addWidget(m_copiedLabel);
  row->addStretch(1);
  setHovering(false);
}

void SHAView::copy() {
  // Setting new data replaces everything the clipboard held.
  auto* mimeData = new QMimeData;
  mimeData->setText(m_value);
  // The clipboard takes ownership of the data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mimeData);
  setDidCopy(true);
  // With this view as the context object, the call is dropped if the row is deleted before the
  // time is up, as reloadIds() does when the ids change.
  QTimer::singleShot(kCopiedDuration, this, [self = QPointer<SHAView>(this)] {
    if (self) self->setDidCopy(false);
  });
}

void SHAView::setDidCopy(bool didCopy) {
  m_didCopy = didCopy;
  m_valueButton->setVisible(!didCopy);
  m_copiedLabel->setVisible(didCopy);
}

void SHAView::setHovering(bool hovering) {
  m_isHovering = hovering;
  QPalette palette = m_valueButton->palette();
  palette.setColor(QPalette::ButtonText,
                   SystemColors::color(hovering ? SystemColor::label : SystemColor::secondaryLabel));
  m_valueButton->setPalette(palette);
}

bool SHAView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_valueButton) {
    if (event->type() == QEvent::Enter) setHovering(true);
    if (event->type() == QEvent::Leave) setHovering(false);
  }
  // The events are only observed. Returning true for them would keep them from reaching the
  // button.
  return QWidget::eventFilter(watched, event);
}

}  // namespace vantry
