/*
 * Shows a signature status, or the lack of one, as a small grid of values for a popover. The
 * widgets are made once in the constructor and afterwards only refilled: both setters store their
 * value and run updateView(), which does all the work. It fills the labels first, hides or shows
 * the person's two rows through applyRow(), then measures the value column and fixes the sizes
 * from the grid outwards.
 */
#include "GitKit/historyview/signatures/CodeSignatureStatusViewController.h"

#include "GitKit/historyview/avatars/AvatarImageView.h"
#include "GitKit/historyview/signatures/CodeSignatureAvatarInfo.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr int kValueColumn = 1;

void setTextColour(QLabel* label, SystemColor colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SystemColors::color(colour));
  label->setPalette(palette);
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextColour(label, SystemColor::secondaryLabel);
  return label;
}

}  // namespace

// Members initialise in the order the header declares them, so m_grid has to stay declared before
// the layout and the widgets that take it as their parent.
CodeSignatureStatusViewController::CodeSignatureStatusViewController(QWidget* parent)
    : QWidget(parent),
      m_margins(new QVBoxLayout(this)),
      m_grid(new QWidget(this)),
      m_gridLayout(new QGridLayout(m_grid)),
      m_avatarView(new AvatarImageView(m_grid)),
      m_nameLabel(new QLabel(m_grid)),
      m_emailLabel(new QLabel(m_grid)),
      m_keyTitle(titleLabel(L("signature.popover.key", "Key:"), m_grid)),
      m_keyLabel(new QLabel(m_grid)),
      m_statusTitle(titleLabel(L("signature.popover.status", "Status:"), m_grid)),
      m_statusLabel(new QLabel(m_grid)) {
  m_margins->addWidget(m_grid);
  // Ties the view to its layout's size hint, so it grows and shrinks with the content and cannot
  // be resized by hand.
  m_margins->setSizeConstraint(QLayout::SetFixedSize);
  m_gridLayout->setContentsMargins(0, 0, 0, 0);
  m_gridLayout->setHorizontalSpacing(8);
  m_gridLayout->setVerticalSpacing(4);
  m_gridLayout->setSizeConstraint(QLayout::SetFixedSize);
  QFont bold = m_nameLabel->font();
  bold.setBold(true);
  m_nameLabel->setFont(bold);
  m_keyLabel->setFont(systemMonospacedFont(m_keyLabel->font().pointSizeF()));
  for (QLabel* label : {m_nameLabel, m_emailLabel, m_keyLabel, m_statusLabel})
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The avatar stands beside the name and the e-mail address, and goes
  // with them.
  m_gridLayout->addWidget(m_avatarView, 0, 0, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  m_gridLayout->addWidget(m_nameLabel, 0, kValueColumn);
  m_gridLayout->addWidget(m_emailLabel, 1, kValueColumn);
  m_gridLayout->addWidget(m_keyTitle, 2, 0);
  m_gridLayout->addWidget(m_keyLabel, 2, kValueColumn);
  m_gridLayout->addWidget(m_statusTitle, 3, 0);
  m_gridLayout->addWidget(m_statusLabel, 3, kValueColumn);
  // Runs with no status yet, so a new view starts with the person rows hidden and a dash for the
  // key.
  updateView();
}

void CodeSignatureStatusViewController::setStatus(std::optional<CodeSignatureStatus> status) {
  m_status = std::move(status);
  updateView();
}

void CodeSignatureStatusViewController::setMargin(double margin) {
  m_margin = margin;
  updateView();
}

// Keeps the row's record and its widgets in step. A shown row is 17 points high and a hidden one
// 0; only labels among the widgets are given that height.
void CodeSignatureStatusViewController::applyRow(Row& row, bool shown, QList<QWidget*> widgets) {
  row.hidden = !shown;
  row.height = shown ? kRowHeight : 0;
  for (QWidget* widget : widgets) {
    widget->setHidden(row.hidden);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setFixedHeight(row.height);
  }
}

void CodeSignatureStatusViewController::updateView() {
  // Points into m_status, so it is good only until m_status is next assigned.
  const CodeSigningKeyInfo* details = m_status && m_status->keyInfo() ? &*m_status->keyInfo() : nullptr;
  // Either value is enough to show both rows: with an e-mail address but no name, the name row
  // stays, empty. Details holding just a key id hide both, and the avatar with them.
  const bool showsPerson = details && (details->name || details->email);
  if (showsPerson) m_avatarView->setInfo(std::make_shared<CodeSignatureAvatarInfo>(m_status));
  applyRow(m_nameRow, showsPerson, {m_avatarView, m_nameLabel});
  applyRow(m_emailRow, showsPerson, {m_emailLabel});

  m_nameLabel->setText(details ? details->name.value_or(QString()) : QString());
  m_emailLabel->setText(details ? details->email.value_or(QString()) : QString());
  if (details && details->keyID) {
    m_keyLabel->setText(*details->keyID);
    // Both branches set the colour because the label is reused, and would otherwise keep the one
    // from the status before.
    setTextColour(m_keyLabel, SystemColor::label);
  } else {
    m_keyLabel->setText(QStringLiteral("\u2014"));
    setTextColour(m_keyLabel, SystemColor::tertiaryLabel);
  }
  m_statusLabel->setText(m_status ? m_status->label() : QString());

  // Has to follow the setText() calls, since the width comes from the size hints of the new texts.
  applyValueColumnWidth();
  m_grid->adjustSize();
  const int margin = int(std::lround(m_margin));
  m_margins->setContentsMargins(margin, margin, margin, margin);
  adjustSize();
}

// Takes the widest value, but at least the minimum: hints of 30, 120, 90 and 40 give 120, while
// hints all below 48 give 48. Hidden labels are measured too, which adds no stale width because
// their text has been emptied by then.
void CodeSignatureStatusViewController::applyValueColumnWidth() {
  int width = kMinimumValueWidth;
  for (int row = 0; row < m_gridLayout->rowCount(); ++row) {
    const QLayoutItem* cell = m_gridLayout->itemAtPosition(row, kValueColumn);
    if (cell && cell->widget()) width = std::max(width, cell->widget()->sizeHint().width());
  }
  m_gridLayout->setColumnMinimumWidth(kValueColumn, width);
}

int CodeSignatureStatusViewController::valueColumnWidth() const {
  return m_gridLayout->columnMinimumWidth(kValueColumn);
}

}  // namespace vantry
