/*
 * Builds the widgets of a commit card once, in the constructor, and afterwards only rewrites their
 * contents. setCommit stores the commit, and updateSummary derives the avatar, date, id, message
 * and references from m_commit alone, so these rows keep nothing of an earlier commit. The title
 * and status labels are created here but get no text, since the card's owner writes them through
 * the accessors.
 */
#include "GitKit/historyview/summary/CommitSummaryViewController.h"

#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"
#include "GitKit/historyview/references/CommitReferenceStackView.h"
#include "GitKit/historyview/summary/PlaceholderLabel.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Changes only WindowText, the role in which QLabel draws its text, and keeps the rest of the
// palette.
void setSecondary(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  label->setPalette(palette);
}

}  // namespace

CommitSummaryViewController::CommitSummaryViewController(QWidget* parent)
    : QWidget(parent),
      m_stackView(new QVBoxLayout(this)),
      m_titleLabel(new QLabel(this)),
      m_referenceStack(new CommitReferenceStackView(this)),
      m_dateLabel(new QLabel(this)),
      m_shaLabel(new QLabel(this)),
      m_messageLabel(new PlaceholderLabel(this)),
      m_statusLabel(new QLabel(this)),
      m_imageView(
          new AvatarView(std::make_shared<CommitAvatarInfo>(AvatarType::combined, std::nullopt), this)),
      //: Heading summarising the state of a repository when a stash or patch has been applied (and has
      //: caused conflicts).
      m_defaultStateSummary(L("commit-summary.applied-stash-or-patch", "Applied Stash or Patch")) {
  QFont headline = m_titleLabel->font();
  headline.setBold(true);
  m_titleLabel->setFont(headline);
  m_shaLabel->setFont(systemMonospacedFont(m_shaLabel->font().pointSizeF()));
  setSecondary(m_dateLabel);
  setSecondary(m_shaLabel);
  m_messageLabel->setWordWrap(true);
  // A message is free text, so it must not be detected as HTML and drawn as rich text.
  m_messageLabel->setTextFormat(Qt::PlainText);
  m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_shaLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* header = new QHBoxLayout();
  header->addWidget(m_imageView, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  titles->addWidget(m_titleLabel);
  auto* details = new QHBoxLayout();
  details->addWidget(m_dateLabel, 0, Qt::AlignBaseline);
  details->addWidget(m_shaLabel, 0, Qt::AlignBaseline);
  details->addStretch(1);
  titles->addLayout(details);
  header->addLayout(titles, 1);
  header->addWidget(m_referenceStack, 0, Qt::AlignTop | Qt::AlignRight);
  m_stackView->addLayout(header);
  m_stackView->addWidget(m_messageLabel, 1);
  m_stackView->addWidget(m_statusLabel);

  m_referenceStack->setGravity(ReferenceStackView::Gravity::trailing);
  m_referenceStack->setIncludeConflictReferences(false);
  updateSummary();
}

void CommitSummaryViewController::setCommit(std::optional<Commit> commit) {
  m_commit = std::move(commit);
  // Set before the virtual call, so that the placeholder suits the new commit even under an
  // override of updateSummary that leaves it out.
  updateMessagePlaceholder();
  updateSummary();
}

void CommitSummaryViewController::updateMessagePlaceholder() {
  // With a commit the placeholder is a pair of dashes, so that a blank message does not read as an
  // applied stash or patch.
  m_messageLabel->setPlaceholderText(m_commit ? QStringLiteral("--") : m_defaultStateSummary);
}

QString CommitSummaryViewController::formattedDate(const QDateTime& date) {
  const QLocale locale;
  // Converted before it is split, so that day and time belong to the same zone: 23:30:00 UTC on
  // the 5th reads as 01:30:00 on the 6th at UTC+2. The order of the parts is fixed; the locale
  // supplies the month's name.
  const QDateTime local = date.toLocalTime();
  return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ') +
         locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
}

void CommitSummaryViewController::updateSummary() {
  updateMessagePlaceholder();
  m_imageView->setInfo(std::make_shared<CommitAvatarInfo>(AvatarType::combined, m_commit));

  const std::optional<Signature> author = m_commit ? m_commit->author() : std::nullopt;
  // The author and its date can each be absent, so both are tested before the date is read; either
  // gap empties the label.
  m_dateLabel->setText(author && author->date() ? formattedDate(*author->date()) : QString());

  m_shaLabel->setText(m_commit ? m_commit->oid().shortRawValue() : QString());
  m_shaLabel->setToolTip(m_commit ? m_commit->oid().rawValue() : QString());

  // Trimming drops the newline that usually ends a message and turns a message of mere whitespace
  // into an empty one.
  m_messageLabel->setText(m_commit ? m_commit->message().trimmed() : QString());
  m_referenceStack->setOid(m_commit ? std::optional<OID>(m_commit->oid()) : std::nullopt);
}

}  // namespace vantry
