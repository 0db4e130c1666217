/*
 * Composes the sentence that names a commit row for assistive technology, from the commit's
 * subject, author, date and references. One overload joins the parts from titles it is given; the
 * other first collects those titles from the controller's trackers, by the same function that
 * fills the row's chips.
 */
#include "GitKit/historyview/rows/CommitRowAccessibleName.h"

#include "GitCore/git/Commit.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "platform/ui/Localized.h"

namespace vantry {

using platform::ui::L;

// With the default texts, a commit "Fix crash" with the references main and v1 reads "Fix crash,
// by", the name, the date and "references: main, v1". The committer's name stands in when the
// author has none, and with neither the part is left out, as it is for an empty reference list.
QString CommitRowAccessibleName::of(const Commit& commit, const QStringList& references,
                                    const QDateTime& now) {
  QStringList parts;
  const QString subject = CommitView::subject(commit.message());
  parts.append(subject.isEmpty() ? L("commit-row.accessible.no-subject", "No commit message") : subject);
  std::optional<QString> author;
  if (const std::optional<Signature> signature = commit.author(); signature && signature->name())
    author = signature->name();
  else if (const std::optional<Signature> committer = commit.committer(); committer && committer->name())
    author = committer->name();
  if (author) parts.append(L("commit-row.accessible.author", "by %1").arg(*author));
  parts.append(CommitView::shortDate(commit.date(), now));
  if (!references.isEmpty())
    parts.append(L("commit-row.accessible.references", "references: %1")
                     .arg(references.join(L("commit-row.accessible.reference-separator", ", "))));
  return parts.join(L("commit-row.accessible.separator", ", "));
}

// Asks for the conflict sides as well as the normal references. Without a controller the name
// simply has no references part.
QString CommitRowAccessibleName::of(const Commit& commit, const RepositoryController* controller,
                                    const QDateTime& now) {
  QStringList references;
  // The chips show only while both trackers are there, as in the row.
  if (controller && controller->referenceManager() && controller->conflictStatus()) {
    for (const ReferenceData& reference :
         ReferencesView::references(controller->referenceManager().get(), controller->conflictStatus().get(),
                                    commit.oid(), true, true))
      references.append(reference.title);
  }
  return of(commit, references, now);
}

}  // namespace vantry
