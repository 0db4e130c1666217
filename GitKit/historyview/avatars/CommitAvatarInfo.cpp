/*
 * Reads a commit's signatures for an avatar when asked: signature picks the one person shown,
 * while the combined tooltip reads author and committer straight from the commit, because
 * signature gives only one of them and answers only on the main thread.
 */
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"

#include "Utilities/Concurrency.h"
#include "platform/ui/Localized.h"

#include <QStringList>

namespace vantry {

std::optional<Signature> CommitAvatarInfo::signature() const {
  return doOnMainOrNil([this]() -> std::optional<Signature> {
    if (!m_commit) return std::nullopt;
    switch (m_type) {
      case AvatarType::author:
        return m_commit->author();
      case AvatarType::committer:
        return m_commit->committer();
      case AvatarType::combined:
        // The author stands for the commit; the committer steps in only when there is no author.
        if (std::optional<Signature> author = m_commit->author()) return author;
        return m_commit->committer();
    }
    return std::nullopt;
  });
}

std::optional<QString> CommitAvatarInfo::tooltip() const {
  if (m_type == AvatarType::combined) return combinedTooltip();
  return SignatureAvatarInfo::tooltip();
}

QString CommitAvatarInfo::combinedTooltip() const {
  const std::optional<Signature> author = m_commit ? m_commit->author() : std::nullopt;
  const std::optional<Signature> committer = m_commit ? m_commit->committer() : std::nullopt;
  // Equal signatures give one text without headings. Two missing ones are equal as well and give
  // an empty text.
  if (author == committer) return author ? SignatureAvatarInfo::tooltip(*author) : QString();
  QStringList sections;
  if (author)
    sections << platform::ui::L("avatar.combined.tooltip.author.heading.and.name", "Author:\n%1")
                    .arg(SignatureAvatarInfo::tooltip(*author));
  if (committer)
    sections << platform::ui::L("avatar.combined.tooltip.committer.heading.and.name", "Committer:\n%1")
                    .arg(SignatureAvatarInfo::tooltip(*committer));
  return sections.join(QStringLiteral("\n\n"));
}

}  // namespace vantry
