#pragma once

#include "GitCore/git/CodeSignatureStatus.h"

#include <QWidget>

class QLabel;

namespace vantry {

class AvatarView;

// The details of a commit's signature inside the popover of a history row:
// the avatar, name and e-mail address of the key's owner, the key id and
// the verdict. The avatar and the "key" and "status" labels end on one
// vertical line. Main thread only.
class CodeSignatureView : public QWidget {
 public:
  static constexpr int kLabelColumnWidth = 46;  // points, shared by the avatar and both labels

  explicit CodeSignatureView(CodeSignatureStatus status, QWidget* parent = nullptr);

  const CodeSignatureStatus& status() const { return m_status; }

  AvatarView* avatarView() const { return m_avatarView; }
  QLabel* nameLabel() const { return m_nameLabel; }
  QLabel* emailLabel() const { return m_emailLabel; }
  QLabel* keyTitle() const { return m_keyTitle; }
  QLabel* keyLabel() const { return m_keyLabel; }
  QLabel* statusTitle() const { return m_statusTitle; }
  QLabel* statusLabel() const { return m_statusLabel; }

 private:
  CodeSignatureStatus m_status;
  AvatarView* m_avatarView;
  QLabel* m_nameLabel;
  QLabel* m_emailLabel;
  QLabel* m_keyTitle;
  QLabel* m_keyLabel;
  QLabel* m_statusTitle;
  QLabel* m_statusLabel;
};

}  // namespace vantry
