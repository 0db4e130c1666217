#pragma once

#include "GitCore/git/OID.h"
#include "GitKit/historyview/references/ReferenceStackView.h"
#include "platform/Subscription.h"

#include <optional>

namespace vantry {

// The chips of one commit: "OURS" and "THEIRS" when it is a side of the
// conflict in progress, "HEAD", then its tags, local and remote-tracking
// branches. It finds the repository through its window and rebuilds when its
// commit changes, when it moves into a repository window, and on every
// references or HEAD refresh of that window. Main thread only.
class CommitReferenceStackView : public ReferenceStackView {
 public:
  explicit CommitReferenceStackView(QWidget* parent = nullptr);

  const std::optional<OID>& oid() const { return m_oid; }
  // Rebuilds only when the commit changes.
  void setOid(std::optional<OID> oid);

  bool includeConflictReferences() const { return m_includeConflictReferences; }
  // Takes effect at the next rebuild.
  void setIncludeConflictReferences(bool include) { m_includeConflictReferences = include; }

  void updateReferences();

  bool isObservingRefreshes() const { return m_refreshHelper.has_value(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void moveToWindow();

  std::optional<platform::Subscription> m_refreshHelper;
  std::optional<OID> m_oid;
  bool m_includeConflictReferences = true;
};

}  // namespace vantry
