#pragma once

#include "GitCore/repository/DiffArguments.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantry {

// Two revisions of a repository, or one revision and the working copy, as a
// diff link names them, limited to the link's paths. The revisions are
// resolved once, when the repository has opened. Main thread.
class Keel2DiffDocument : public Keel2BaseDocument {
  Q_OBJECT

 public:
  // Reads the link's revisions and paths (none for another URL), then opens
  // as the base does. Throws DocumentError.
  void read(const QUrl& url, const QString& type) override;

  bool observesSelectedCommitDiff() const override { return false; }
  // The link's words told apart as git's diff tells them (see
  // DiffArguments): the first revision (else the working copy), then the
  // second revision, or the working copy after a first revision, limited
  // to the paths. Throws DocumentError, saying which word is wrong, before
  // anything is shown.
  void setUp() override;
  // The difftool window, its frame kept under "DiffDoc", titled with the
  // subtitle, which it follows.
  void makeWindowControllers() override;

  void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) override {
    makeAttributedStringsProvider(ignoreWhitespace, std::move(done));
  }
  // The sides and, when both are named, the two revision labels change
  // places.
  void swapSides() override;

  // "A ⟷ B" for two commit (or stash) sides with both revisions named;
  // a revision given as its side's full commit id is shown abbreviated.
  // None otherwise.
  std::optional<QString> subtitle() const;

  const std::optional<QString>& revspecA() const { return m_revspecA; }
  const std::optional<QString>& revspecB() const { return m_revspecB; }
  const std::optional<QStringList>& paths() const { return m_paths; }

 Q_SIGNALS:
  void subtitleChanged();

 private:
  DiffArguments interpretedArguments(const Repository& repository) const;

  std::optional<QString> m_revspecA;
  std::optional<QString> m_revspecB;
  std::optional<QStringList> m_paths;
  bool m_separated = false;
};

}  // namespace vantry
