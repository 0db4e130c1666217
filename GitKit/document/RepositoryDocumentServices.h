#pragma once

#include "GitKit/document/PathwardenClient.h"

#include <memory>

class QObject;

namespace vantry {

class DeltaRichTextManager;
class LocalChangesDiffManager;
class OursTheirsSelections;
class RepositoryController;

// What a repository document makes for its repository when it is set up and
// keeps from then on: the cache of built delta texts that every diff view of
// the document shares, the file-status client, the ours/theirs picks of a
// repository with a conflict tracker and, in a document that shows them, the
// client of the working copy's changes. Each is null before. Main thread.
class RepositoryDocumentServices {
 public:
  // Makes the first three for `controller`; the file-status client asks
  // for its first statuses as `first` says.
  void make(const std::shared_ptr<RepositoryController>& controller, PathwardenClient::FirstFetch first);
  // Made once; bound to `window` when there is one.
  void makeLocalChangesDiffManager(const std::shared_ptr<RepositoryController>& controller, QObject* window);

  const std::shared_ptr<DeltaRichTextManager>& richTextManager() const { return m_richTextManager; }
  const std::shared_ptr<PathwardenClient>& pathwardenClient() const { return m_pathwardenClient; }
  const std::shared_ptr<OursTheirsSelections>& oursTheirsSelections() const { return m_oursTheirsSelections; }
  const std::shared_ptr<LocalChangesDiffManager>& localChangesDiffManager() const {
    return m_localChangesDiffManager;
  }

 private:
  std::shared_ptr<DeltaRichTextManager> m_richTextManager;
  std::shared_ptr<PathwardenClient> m_pathwardenClient;
  std::shared_ptr<OursTheirsSelections> m_oursTheirsSelections;
  std::shared_ptr<LocalChangesDiffManager> m_localChangesDiffManager;
};

}  // namespace vantry
