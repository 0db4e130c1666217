#pragma once

#include "GitCore/git/OID.h"

#include <QColor>
#include <QLabel>
#include <QStringList>

#include <optional>

namespace vantry {

class ReferenceManager;

// One line of text naming the references of one kind at a commit: the local
// branches (after "HEAD" when HEAD is there), the remote-tracking branches or
// the tags. It finds the repository through its window and is empty while it
// sits in no repository window or has no commit; hidden while no reference
// of its kind is there. Its colour follows the appearance and whether its
// row is selected in the focused view. Main thread only.
class RefNameLabel : public QLabel {
 public:
  enum class Kind { localBranch, remoteBranch, tag };

  explicit RefNameLabel(Kind kind, QWidget* parent = nullptr);

  Kind kind() const { return m_kind; }

  const std::optional<OID>& oid() const { return m_oid; }
  // Reads the names again now and once more on the next turn of the main
  // loop, also for the same commit: its references may have moved.
  void setOid(std::optional<OID> oid);

  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);
  // Whether the table cell that holds the label draws an emphasized
  // background; set by the cell.
  void setCellEmphasized(bool emphasized);

  // The colour of the kind before the selection and appearance blend.
  QColor baseColor() const;
  QColor textColor() const;

  // The text for the references of `kind` at `oid`: names apart by an en
  // space.
  static QStringList names(Kind kind, const ReferenceManager& references, const OID& oid);

  void updateText();
  void updateTextColor();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void reloadText();
  void moveToWindow();
  bool isFocusedSelected() const;
  bool isDark() const;

  Kind m_kind;
  std::optional<OID> m_oid;
  bool m_selected = false;
  bool m_cellEmphasized = false;
};

}  // namespace vantry
