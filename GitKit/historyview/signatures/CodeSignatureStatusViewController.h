#pragma once

#include "GitCore/git/CodeSignatureStatus.h"

#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace vantry {

class AvatarImageView;

// The content of the popover a signature button opens: the signer's
// avatar, name and e-mail address, the key id and the verdict, in a grid
// whose second column holds the values. Made anew for every click. Main
// thread only.
class CodeSignatureStatusViewController : public QWidget {
 public:
  // One row of the grid as the controller shows it.
  struct Row {
    bool hidden = false;
    int height = 0;  // points
  };

  static constexpr int kRowHeight = 17;           // of the name and e-mail rows
  static constexpr int kMinimumValueWidth = 48;   // of the value column
  static constexpr double kDefaultMargin = 20.0;  // around the grid

  explicit CodeSignatureStatusViewController(QWidget* parent = nullptr);

  const std::optional<CodeSignatureStatus>& status() const { return m_status; }
  void setStatus(std::optional<CodeSignatureStatus> status);
  double margin() const { return m_margin; }
  void setMargin(double margin);

  // Fills the labels, shows or hides the name and e-mail rows and sizes the
  // value column and the grid.
  void updateView();

  Row nameRow() const { return m_nameRow; }
  Row emailRow() const { return m_emailRow; }
  int valueColumnWidth() const;
  QWidget* grid() const { return m_grid; }
  AvatarImageView* avatarView() const { return m_avatarView; }
  QLabel* nameLabel() const { return m_nameLabel; }
  QLabel* emailLabel() const { return m_emailLabel; }
  QLabel* keyLabel() const { return m_keyLabel; }
  QLabel* statusLabel() const { return m_statusLabel; }

 private:
  void applyRow(Row& row, bool shown, QList<QWidget*> widgets);
  void applyValueColumnWidth();

  QVBoxLayout* m_margins;  // its contents margins are the four margin constraints
  QWidget* m_grid;
  QGridLayout* m_gridLayout;
  AvatarImageView* m_avatarView;
  QLabel* m_nameLabel;
  QLabel* m_emailLabel;
  QLabel* m_keyTitle;
  QLabel* m_keyLabel;
  QLabel* m_statusTitle;
  QLabel* m_statusLabel;
  Row m_nameRow;
  Row m_emailRow;
  double m_margin = kDefaultMargin;
  std::optional<CodeSignatureStatus> m_status;
};

}  // namespace vantry
