#pragma once

#include "GitKit/diffview/DiffTextContainerContext.h"

#include <QPointer>

#include <memory>

namespace vantry {

class ChangesetContext;
class DiffTextContainerViewController;

// Lets a diff text container find, through the window its view is shown
// in, what its banner reads: the diff and the picked paths of the kind of
// diff the window's repository document shows now, and the window's file
// selection. Looked up at each use, so the container may be made before it
// has a window; nothing is found while it has none. Main thread.
class DiffTextContainerLink final : public DiffFileSelection {
 public:
  // `container` keeps the link from now on.
  static void attach(DiffTextContainerViewController& container);

  // Made on first use and made again when the document moves to showing
  // commits; kept while it shows another kind, which has no banner here.
  std::shared_ptr<DiffTextContainerContext> context();

  std::optional<QStringList> selectedRelativePaths(DiffContext context) const override;
  void clearSelectedRelativePaths(DiffContext context) override;

 private:
  explicit DiffTextContainerLink(DiffTextContainerViewController& container) : m_container(&container) {}

  ChangesetContext* changesetContext() const;

  QPointer<DiffTextContainerViewController> m_container;
  std::shared_ptr<DiffTextContainerContext> m_context;
};

}  // namespace vantry
