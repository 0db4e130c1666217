/*
 * Lays out a fixed-width avatar column beside three text lines and fills both from one
 * description. The constructor builds the widgets once and setInfo() changes only their contents,
 * so it can be called repeatedly, and a null description clears the texts.
 */
#include "GitKit/historyview/card/AuthorView.h"

#include "GitCore/git/AvatarFormatters.h"
#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/card/SummaryCardStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantry {

AuthorView::AuthorView(QWidget* parent)
    : QWidget(parent),
      m_avatarView(new AvatarView(nullptr, this)),
      m_nameLabel(new QLabel(this)),
      m_emailLabel(new QLabel(this)),
      m_dateLabel(new QLabel(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* avatarColumn = new QHBoxLayout();
  avatarColumn->setContentsMargins(0, 0, 0, 0);
  // The stretch takes the spare width, which pushes the avatar to the right edge of its column,
  // next to the texts.
  avatarColumn->addStretch(1);
  avatarColumn->addWidget(m_avatarView, 0, Qt::AlignTop);
  auto* avatarFrame = new QWidget(this);
  avatarFrame->setFixedWidth(summaryCard::kAvatarColumnWidth);
  avatarFrame->setLayout(avatarColumn);
  row->addWidget(avatarFrame, 0, Qt::AlignTop);

  auto* lines = new QVBoxLayout();
  lines->setSpacing(2);
  lines->setContentsMargins(0, 0, 0, 0);
  m_nameLabel->setFont(summaryCard::headlineFont(this));
  summaryCard::setSecondaryText(m_dateLabel);
  for (QLabel* label : {m_nameLabel, m_emailLabel, m_dateLabel}) {
    // With QLabel's default automatic detection, a name containing HTML tags would be rendered as
    // rich text instead of being shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(label);
  }
  row->addLayout(lines, 1);
}

void AuthorView::setInfo(std::shared_ptr<const CommitAvatarInfo> info) {
  m_info = std::move(info);
  m_avatarView->setInfo(m_info);
  const std::optional<Signature> signature = m_info ? m_info->signature() : std::nullopt;
  // Each part can be missing by itself and then empties only its own line.
  m_nameLabel->setText(signature ? signature->name().value_or(QString()) : QString());
  m_emailLabel->setText(signature ? signature->email().value_or(QString()) : QString());
  const std::optional<QDateTime> date = signature ? signature->date() : std::nullopt;
  const QString text = date ? AvatarFormatters::shared().dateFormatter().string(*date) : QString();
  m_dateLabel->setText(text);
}

}  // namespace vantry
