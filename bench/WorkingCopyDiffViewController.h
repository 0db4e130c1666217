#pragma once

#include "GitKit/diffview/DiffTextViewController.h"
#include "platform/Subscription.h"

#include <memory>
#include <optional>

namespace vantry {
class RepositoryDocument;
}

namespace vantry::bench {

// Shows the working copy's changes as its document's working-copy diff
// client publishes them: every new result updates the text, and so does a
// first screen while there is no result. The document must have a client
// by the time the view first appears.
class WorkingCopyDiffViewController final : public DiffTextViewController {
 public:
  WorkingCopyDiffViewController(std::shared_ptr<RepositoryDocument> document, HighlightTransport& transport);

 protected:
  std::shared_ptr<DiffTextController> makeDiffTextController() override;

 private:
  std::shared_ptr<RepositoryDocument> m_document;
  std::optional<platform::Subscription> m_results;
  std::optional<platform::Subscription> m_firstScreens;
};

}  // namespace vantry::bench
