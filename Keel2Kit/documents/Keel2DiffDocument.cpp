#include "Keel2Kit/documents/Keel2DiffDocument.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "Utilities/Logging.h"
#include "handoff/UniversalLink.h"

namespace vantry {

namespace {

// The commit `revspec` names; none for an empty text, an error or no commit.
std::optional<Commit> resolvedCommit(const Repository& repository, const std::optional<QString>& revspec) {
  if (!revspec || revspec->isEmpty()) return std::nullopt;
  try {
    return repository.commit(*revspec);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QString> label(const QString& revspec, const std::optional<Changeset>& side) {
  if (!side || !side->isCommitOrStash()) return std::nullopt;
  const std::optional<Commit> commit = side->commit();
  if (commit && revspec == commit->oid().rawValue()) return commit->oid().shortRawValue();
  return revspec;
}

}  // namespace

void Keel2DiffDocument::read(const QUrl& url, const QString& type) {
  m_revspecA.reset();
  m_revspecB.reset();
  m_paths.reset();
  if (const std::optional<DiffLinkComponents> link = diffLinkComponents(url)) {
    m_revspecA = link->revspecA;
    m_revspecB = link->revspecB;
    m_paths = link->paths;
  }
  Keel2BaseDocument::read(url, type);
  setDiffContext(DiffContext::commit);
}

void Keel2DiffDocument::setUp() {
  Keel2BaseDocument::setUp();
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository) return;
  std::vector<Changeset> changesets;
  if (const std::optional<Commit> first = resolvedCommit(*repository, m_revspecA)) {
    changesets.push_back(Changeset::forCommit(*first));
  } else {
    changesets.push_back(Changeset::localCombined(repository));
  }
  if (!m_revspecB) {
    if (changesets.front().kind() == Changeset::Kind::commit)
      changesets.push_back(Changeset::localCombined(repository));
  } else if (const std::optional<Commit> second = resolvedCommit(*repository, m_revspecB)) {
    changesets.push_back(Changeset::forCommit(*second));
  } else {
    // What names no commit is taken as one more path.
    setPathspec(pathspec() << *m_revspecB);
  }
  if (m_paths && !m_paths->isEmpty()) setPathspec(pathspec() + *m_paths);
  setSelectedChangesets(std::move(changesets));
  Q_EMIT subtitleChanged();
}

void Keel2DiffDocument::swapSides() {
  Keel2BaseDocument::swapSides();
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
  const QObject* window = made.controller.get();
  addRepositoryWindowController(std::move(made.controller));
  made.setSubtitle(subtitle());
  connect(this, &Keel2DiffDocument::subtitleChanged, window,
          [this, setSubtitle = std::move(made.setSubtitle)] { setSubtitle(subtitle()); });
}

}  // namespace vantry
