#pragma once

#include "GitCore/git/OID.h"

#include <QLabel>
#include <QStringList>

#include <optional>

namespace vantry {

class Repository;

// A label drawn as a reference capsule: the names of the references of one
// kind (local branches, remote-tracking branches or tags) that point at a
// commit, looked up in the repository of the document its window shows.
// Hidden while no such reference points there. Main thread only.
class RefsLabel : public QLabel {
  Q_OBJECT

 public:
  enum class Kind { localBranch, remoteBranch, tag };

  explicit RefsLabel(Kind kind, QWidget* parent = nullptr);

  Kind kind() const { return m_kind; }
  const std::optional<OID>& oid() const { return m_oid; }
  // Looks the names up again, also for the same commit: its references may
  // have moved.
  void setOid(std::optional<OID> oid);
  const QStringList& names() const { return m_names; }

  // The names of the references of `kind` that lead to the commit `oid`,
  // sorted; remote-tracking branches with their remote ("origin/main").
  static QStringList referenceNames(Kind kind, const Repository& repository, const OID& oid);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  QString capsuleText() const;

  Kind m_kind;
  std::optional<OID> m_oid;
  QStringList m_names;
};

class LocalBranchLabel final : public RefsLabel {
 public:
  explicit LocalBranchLabel(QWidget* parent = nullptr) : RefsLabel(Kind::localBranch, parent) {}
};

class RemoteBranchLabel final : public RefsLabel {
 public:
  explicit RemoteBranchLabel(QWidget* parent = nullptr) : RefsLabel(Kind::remoteBranch, parent) {}
};

class TagLabel final : public RefsLabel {
 public:
  explicit TagLabel(QWidget* parent = nullptr) : RefsLabel(Kind::tag, parent) {}
};

}  // namespace vantry
