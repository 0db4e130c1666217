/*
 * Builds the details of one signature in the constructor and never refills them, so another status
 * needs another view. The helpers above the constructor make the value labels, the column titles
 * and the rows that pair them, and the constructor stacks the owner's block over the key and
 * status rows. Avatar and titles share a fixed column width, which is what makes them line up.
 */
#include "GitKit/historyview/signatures/CodeSignatureView.h"

#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/signatures/CodeSignatureAvatarInfo.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Plain text, never a translation; empty when absent or unsigned.
QString detail(const CodeSignatureStatus& status, std::optional<QString> CodeSigningKeyInfo::*field) {
  // The member pointer chooses the field, so one function serves name, e-mail address and key id.
  if (status.isUnsigned() || !status.keyInfo()) return QString();
  return ((*status.keyInfo()).*field).value_or(QString());
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Set before the text, because a label left to detect the format would render a name such as
  // "<b>x</b>" as markup instead of showing it as it stands.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// In the callout font and the secondary colour, ending at the shared line.
QLabel* columnTitle(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont callout = label->font();
  callout.setPointSizeF(callout.pointSizeF() - 1);
  label->setFont(callout);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  label->setPalette(palette);
  label->setFixedWidth(CodeSignatureView::kLabelColumnWidth);
  label->setAlignment(Qt::AlignRight | Qt::AlignBaseline);
  return label;
}

// The row has no parent yet; the caller must add it to a layout, which then owns it. The value
// takes all the spare width.
QHBoxLayout* baselineRow(QLabel* title, QLabel* value) {
  auto* row = new QHBoxLayout();
  row->addWidget(title, 0, Qt::AlignBaseline);
  row->addWidget(value, 1, Qt::AlignBaseline);
  return row;
}

}  // namespace

// m_status is declared first and takes the argument by move, so the initialisers after it must
// read m_status and not status, which is left moved from.
CodeSignatureView::CodeSignatureView(CodeSignatureStatus status, QWidget* parent)
    : QWidget(parent),
      m_status(std::move(status)),
      m_avatarView(new AvatarView(std::make_shared<CodeSignatureAvatarInfo>(m_status), this)),
      m_nameLabel(plainLabel(detail(m_status, &CodeSigningKeyInfo::name), this)),
      m_emailLabel(plainLabel(detail(m_status, &CodeSigningKeyInfo::email), this)),
      m_keyTitle(columnTitle(L("signature.details.key", "Key"), this)),
      m_keyLabel(plainLabel(detail(m_status, &CodeSigningKeyInfo::keyID), this)),
      m_statusTitle(columnTitle(L("signature.details.status", "Status"), this)),
      m_statusLabel(plainLabel(m_status.label(), this)) {
  QFont headline = m_nameLabel->font();
  headline.setBold(true);
  m_nameLabel->setFont(headline);
  m_keyLabel->setFont(systemMonospacedFont(m_keyLabel->font().pointSizeF()));

  // The avatar sits in a frame as wide as the titles, aligned right without margins, so its right
  // edge falls at 46 points, where theirs do.
  auto* avatarFrame = new QWidget(this);
  avatarFrame->setFixedWidth(kLabelColumnWidth);
  auto* avatarLayout = new QHBoxLayout(avatarFrame);
  avatarLayout->setContentsMargins(0, 0, 0, 0);
  avatarLayout->addWidget(m_avatarView, 0, Qt::AlignRight | Qt::AlignVCenter);

  auto* person = new QVBoxLayout();
  person->setSpacing(0);
  person->addWidget(m_nameLabel);
  person->addWidget(m_emailLabel);
  auto* owner = new QHBoxLayout();
  owner->addWidget(avatarFrame, 0, Qt::AlignVCenter);
  owner->addLayout(person, 1);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addLayout(owner);
  stack->addLayout(baselineRow(m_keyTitle, m_keyLabel));
  stack->addLayout(baselineRow(m_statusTitle, m_statusLabel));
  // Keeps the view at the size its labels ask for.
  stack->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vantry
