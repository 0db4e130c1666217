#pragma once

#include "GitCore/git/Changeset.h"
#include "GitCore/git/Signature.h"
#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vantry {

class AuthorView;
class RefsView;
class RepositoryController;
class SHAView;

// The commit summary card: who wrote the commit, and who committed it when
// that is someone else or another time; the references at the commit; and
// its id, its parents' ids and its tree id, each copied by a click. As one
// side of a two-commit comparison it wears a letter badge in that side's
// colour. It redraws from its model whenever the model publishes. Main
// thread.
class CommitInspectorSummaryView : public QWidget {
 public:
  explicit CommitInspectorSummaryView(CommitInspectorSummaryViewModel* model, QWidget* parent = nullptr);

  CommitInspectorSummaryViewModel* model() const { return m_model; }

  // The committer when author and committer differ in name, address or
  // time (none when the commit has no committer); none when they agree.
  static std::optional<Signature> distinctCommitter(const std::optional<Changeset>& changeset);
  // Whether anything points at the commit or it takes part in a conflict.
  static bool hasReferencesToShow(const RepositoryController* controller, const OID& oid);

  // Rebuilds every row from the model.
  void reload();

  // The "Author" title and the gap below it, shown together.
  QWidget* authorTitleBlock() const { return m_authorTitleBlock; }
  QLabel* authorTitle() const { return m_authorTitle; }
  AuthorView* authorView() const { return m_authorView; }
  // The gap, title and person of the committer, shown together.
  QWidget* committerBlock() const { return m_committerBlock; }
  AuthorView* committerView() const { return m_committerView; }
  // Null unless the references row is shown; the gap otherwise.
  RefsView* refsView() const { return m_refsView; }
  QWidget* referencesGap() const { return m_referencesGap; }
  // "commit", one "parent" per parent in order, "tree"; none without a
  // commit.
  QList<SHAView*> shaViews() const;
  // Hidden for a normal card.
  QLabel* badge() const { return m_badge; }

 private:
  void reloadReferences(const std::optional<Commit>& commit);
  void reloadIds(const std::optional<Commit>& commit);
  void reloadBadge();

  QPointer<CommitInspectorSummaryViewModel> m_model;
  QWidget* m_authorTitleBlock;
  QLabel* m_authorTitle;
  AuthorView* m_authorView;
  QWidget* m_committerBlock;
  AuthorView* m_committerView;
  QVBoxLayout* m_referencesSlot;
  RefsView* m_refsView = nullptr;
  QWidget* m_referencesGap;
  QWidget* m_ids;
  QVBoxLayout* m_idsLayout;
  QLabel* m_badge;
};

}  // namespace vantry
