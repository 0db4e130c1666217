#pragma once

#include "GitKit/historyview/avatars/CommitAvatarInfo.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace vantry {

class AvatarView;

// One person of a commit summary card: the avatar in the card's avatar
// column beside three lines, the name, the e-mail address and the time.
// A missing signature leaves the lines empty. Main thread.
class AuthorView : public QWidget {
 public:
  explicit AuthorView(QWidget* parent = nullptr);

  const std::shared_ptr<const CommitAvatarInfo>& info() const { return m_info; }
  // Reads the signature the description designates, now.
  void setInfo(std::shared_ptr<const CommitAvatarInfo> info);

  AvatarView* avatarView() const { return m_avatarView; }
  QLabel* nameLabel() const { return m_nameLabel; }
  QLabel* emailLabel() const { return m_emailLabel; }
  QLabel* dateLabel() const { return m_dateLabel; }

 private:
  std::shared_ptr<const CommitAvatarInfo> m_info;
  AvatarView* m_avatarView;
  QLabel* m_nameLabel;
  QLabel* m_emailLabel;
  QLabel* m_dateLabel;
};

}  // namespace vantry
