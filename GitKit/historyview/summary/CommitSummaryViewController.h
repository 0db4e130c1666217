#pragma once

#include "GitCore/git/Commit.h"

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vantry {

class AvatarView;
class CommitReferenceStackView;
class PlaceholderLabel;

// The card that describes one commit inside a conflict summary box: the
// avatar of its author and committer, a title line, its reference chips
// (never the conflict's own), its author date, its short id with the full
// id as tooltip, its message and a status line. The box writes the title
// and the status line; without a commit the card says that a stash or a
// patch was applied and leaves the rest empty. Main thread only.
class CommitSummaryViewController : public QWidget {
 public:
  explicit CommitSummaryViewController(QWidget* parent = nullptr);

  const std::optional<Commit>& commit() const { return m_commit; }
  // Also when it is the same commit again.
  void setCommit(std::optional<Commit> commit);

  // Refreshes every row from the commit (not named update(), which repaints).
  virtual void updateSummary();

  QString defaultStateSummary() const { return m_defaultStateSummary; }

  QVBoxLayout* stackView() const { return m_stackView; }
  QLabel* titleLabel() const { return m_titleLabel; }
  CommitReferenceStackView* referenceStack() const { return m_referenceStack; }
  QLabel* dateLabel() const { return m_dateLabel; }
  QLabel* shaLabel() const { return m_shaLabel; }
  PlaceholderLabel* messageLabel() const { return m_messageLabel; }
  QLabel* statusLabel() const { return m_statusLabel; }
  AvatarView* imageView() const { return m_imageView; }

  // The author date as the card shows it: medium date and time, local.
  static QString formattedDate(const QDateTime& date);

 private:
  void updateMessagePlaceholder();

  QVBoxLayout* m_stackView;
  QLabel* m_titleLabel;
  CommitReferenceStackView* m_referenceStack;
  QLabel* m_dateLabel;
  QLabel* m_shaLabel;
  PlaceholderLabel* m_messageLabel;
  QLabel* m_statusLabel;
  AvatarView* m_imageView;
  const QString m_defaultStateSummary;
  std::optional<Commit> m_commit;
};

}  // namespace vantry
