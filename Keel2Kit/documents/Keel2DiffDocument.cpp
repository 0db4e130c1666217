/*
 * Turns a diff link into two selected changesets and a path filter. read() stores the link's words
 * unresolved; setUp() interprets them against the open repository, replaces the two revision words
 * by the names it recognised and selects the sides. The subtitle is computed from those names and
 * the selected changesets together, so a swap has to turn both, and subtitleChanged tells the
 * window to read it again.
 */
#include "Keel2Kit/documents/Keel2DiffDocument.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "Utilities/Logging.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/DocumentError.h"

namespace vantry {

namespace {

// A side that is neither a commit nor a stash gets no label, which leaves the whole subtitle out.
// A name such as "main" is kept as given; only a text equal to the side's full object id is
// shortened.
std::optional<QString> label(const QString& revspec, const std::optional<Changeset>& side) {
  if (!side || !side->isCommitOrStash()) return std::nullopt;
  const std::optional<Commit> commit = side->commit();
  if (commit && revspec == commit->oid().rawValue()) return commit->oid().shortRawValue();
  return revspec;
}

}  // namespace

void Keel2DiffDocument::read(const QUrl& url, const QString& type) {
  // Cleared first, so that reading a URL that is no diff link leaves no words of an earlier one.
  m_revspecA.reset();
  m_revspecB.reset();
  m_paths.reset();
  m_separated = false;
  if (const std::optional<DiffLinkComponents> link = diffLinkComponents(url)) {
    m_revspecA = link->revspecA;
    m_revspecB = link->revspecB;
    m_paths = link->paths;
    m_separated = link->separated;
  }
  Keel2BaseDocument::read(url, type);
  // The shared text building looks for its file in the commit context's selection.
  setDiffContext(DiffContext::commit);
}

DiffArguments Keel2DiffDocument::interpretedArguments(const Repository& repository) const {
  QStringList words;
  if (m_revspecA) words.append(*m_revspecA);
  if (m_revspecB) words.append(*m_revspecB);
  const QStringList paths = m_paths.value_or(QStringList());
  // With the separator the paths go in as a list of their own, even an empty one. Without it,
  // "main" and "src/a.c" go in as one list of words, and the interpretation decides which is a
  // revision.
  if (m_separated) return DiffArguments::interpret(repository, words, paths);
  return DiffArguments::interpret(repository, words + paths, std::nullopt);
}

void Keel2DiffDocument::setUp() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  std::optional<DiffArguments> arguments;
  if (repository) {
    // Interpreted before the base sets up, so that a wrong word throws before a side is selected.
    arguments = interpretedArguments(*repository);
    // Nothing to show: the request's error, and no window.
    if (arguments->error) {
      throw platform::ui::DocumentError(
          platform::ui::L("diff.error.arguments", "The comparison could not be opened."), *arguments->error);
    }
  }
  Keel2BaseDocument::setUp();
  if (!arguments) return;
  // The revisions' own names, for the subtitle: a word taken as a path is
  // no side's.
  // A link that names only its second revision compares the working copy
  // with it.
  const bool workingCopyFirst = !m_revspecA && m_revspecB && arguments->revisions.size() == 1;
  const QStringList& names = arguments->revisionNames;
  m_revspecA = names.isEmpty() || workingCopyFirst ? std::nullopt : std::optional(names[0]);
  m_revspecB = names.size() < 2 ? std::nullopt : std::optional(names[1]);
  std::vector<Changeset> changesets;
  if (workingCopyFirst) changesets.push_back(Changeset::localCombined(repository));
  for (const Commit& commit : arguments->revisions) changesets.push_back(Changeset::forCommit(commit));
  // One revision is compared with the working copy, as git's diff does;
  // none shows the working copy's changes alone.
  if (changesets.size() < 2 && !workingCopyFirst) changesets.push_back(Changeset::localCombined(repository));
  // Added to the filter already there. Skipped without paths, because an assignment makes the base
  // forget its file list.
  if (!arguments->paths.isEmpty()) setPathspec(pathspec() + arguments->paths);
  setSelectedChangesets(std::move(changesets));
  Q_EMIT subtitleChanged();
}

void Keel2DiffDocument::swapSides() {
  Keel2BaseDocument::swapSides();
  // With fewer than two names there is no subtitle before or after the swap, so nothing is
  // announced.
  if (m_revspecA && m_revspecB) {
    std::swap(m_revspecA, m_revspecB);
    Q_EMIT subtitleChanged();
  }
}

std::optional<QString> Keel2DiffDocument::subtitle() const {
  if (!m_revspecA || !m_revspecB) return std::nullopt;
  const std::optional<QString> left = label(*m_revspecA, firstChangeset());
  const std::optional<QString> right = label(*m_revspecB, secondChangeset());
  if (!left || !right) return std::nullopt;
  return *left + QStringLiteral(" \u27F7 ") + *right;
}

void Keel2DiffDocument::makeWindowControllers() {
  const auto& factory = Keel2WindowFactories::shared().diffTool;
  if (!factory) {
    logError(nullptr, "diff: no difftool window is registered; %{public, redact.paths}@ is not shown",
             displayName());
    return;
  }
  Keel2WindowFactories::DiffWindow made = factory(QStringLiteral("DiffDoc"));
  // Taken before the controller is moved away. As the connection's context it ends the connection
  // when the window is destroyed, so setSubtitle is not called for a window that is gone.
  const QObject* window = made.controller.get();
  addRepositoryWindowController(std::move(made.controller));
  // The signal only brings later changes; the present subtitle has to be set by hand.
  made.setSubtitle(subtitle());
  connect(this, &Keel2DiffDocument::subtitleChanged, window,
          [this, setSubtitle = std::move(made.setSubtitle)] { setSubtitle(subtitle()); });
}

}  // namespace vantry
