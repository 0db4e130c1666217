#pragma once

#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"

#include <QString>

#include <memory>

namespace vantry {

class DiffTextContainerViewController;
class SearchManager;

// The document behind every window that shows a repository with its
// history sidebar and main tabs: the application's repository document and
// the file history derive from it. Its window comes from the repository
// window factory, its frame kept under the document's class name and
// grouped with the other windows of the same repository; "Open in Tab"
// opens the comparison of the two selected changesets as a document of its
// own, and the window is never saved. It keeps the one container of its
// working copy's diff. Main thread.
class Keel2BaseRepoDocument : public Keel2BaseDocument, public LocalChangesDiffTextContainerOwner {
  Q_OBJECT

 public:
  static inline const QString kOpenDiffToolInNewTabCommand = QStringLiteral("openDiffToolInNewTab");
  static inline const QString kSaveDocumentCommand = QStringLiteral("saveDocument");

  Keel2BaseRepoDocument();
  ~Keel2BaseRepoDocument() override;

  // What each subclass names itself by.
  virtual QString identifier() const = 0;

  // The container of the working copy's diff; none until the first view
  // that embeds it stored one.
  std::shared_ptr<DiffTextContainerViewController> localChangesDiffTextContainerViewController()
      const override {
    return m_localChangesDiffTextContainerViewController;
  }
  void setLocalChangesDiffTextContainerViewController(
      std::shared_ptr<DiffTextContainerViewController> container) override {
    m_localChangesDiffTextContainerViewController = std::move(container);
  }

  // Also makes the repository's commit search.
  void setUp() override;
  // The commit search of the repository, made by setUp(); none before and
  // without a repository. Without a caches folder it keeps no index.
  const std::shared_ptr<SearchManager>& searchManager() const { return m_searchManager; }

  // The repository window; without a registered factory the document logs
  // it and stays without a window.
  void makeWindowControllers() override;
  // The user default the window's frame is kept under: the class's own
  // name, so that each kind of repository window keeps its own frame.
  QString frameAutosaveName() const;
  // What groups the windows of one repository; none without a repository
  // folder.
  std::optional<QString> tabbingIdentifier() const;

  // Compares the two selected changesets in a new revision-diff document,
  // the file selected in the commit context preselected; with fewer than
  // two it only beeps.
  virtual void openDiffToolInNewTab();
  // Told after the user showed or hid the window's toolbar.
  virtual void toolbarDidToggleVisibility() {}

  // The selected commit file, compared between the two changesets.
  void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) override {
    makeAttributedStringsProvider(ignoreWhitespace, std::move(done));
  }

 Q_SIGNALS:
  // "Open in Tab" had nothing to compare.
  void beeped();

 private:
  std::shared_ptr<DiffTextContainerViewController> m_localChangesDiffTextContainerViewController;
  std::shared_ptr<SearchManager> m_searchManager;
};

}  // namespace vantry
