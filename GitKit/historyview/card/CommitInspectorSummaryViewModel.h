#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitCore/git/Changeset.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vantry {

class RepositoryController;

// What a commit summary card describes: the changeset, the side of a
// two-commit comparison it stands for, where its references come from and,
// for a card about one file, how that file changed. It holds no logic;
// owners create it empty and assign. Every write of a published property
// announces itself before the value is stored (objectWillChange) and again,
// with the value, once it is stored, also when the value is the same: views
// redraw from the second signal. Main thread.
class CommitInspectorSummaryViewModel : public QObject {
  Q_OBJECT

 public:
  // `a` and `b` are the two sides of a comparison and draw a badge.
  enum class RefType { a, b, normal };

  explicit CommitInspectorSummaryViewModel(QObject* parent = nullptr);

  const std::optional<Changeset>& changeset() const { return m_changeset; }
  void setChangeset(std::optional<Changeset> changeset);
  RefType refType() const { return m_refType; }
  void setRefType(RefType refType);
  // Held weakly; writing it announces nothing.
  std::shared_ptr<RepositoryController> repositoryController() const { return m_repositoryController.lock(); }
  void setRepositoryController(const std::shared_ptr<RepositoryController>& controller) {
    m_repositoryController = controller;
  }
  const std::optional<DeltaType>& deltaType() const { return m_deltaType; }
  void setDeltaType(std::optional<DeltaType> deltaType);

  // The commit of a commit or stash changeset; none otherwise.
  std::optional<Commit> commit() const;

 Q_SIGNALS:
  void objectWillChange();
  void changesetChanged(const std::optional<vantry::Changeset>& changeset);
  void refTypeChanged(vantry::CommitInspectorSummaryViewModel::RefType refType);
  void deltaTypeChanged(const std::optional<vantry::DeltaType>& deltaType);

 private:
  std::optional<Changeset> m_changeset;
  RefType m_refType = RefType::normal;
  std::weak_ptr<RepositoryController> m_repositoryController;
  std::optional<DeltaType> m_deltaType;
};

}  // namespace vantry
