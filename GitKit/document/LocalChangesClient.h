#pragma once

#include "platform/Published.h"

#include <memory>
#include <optional>

namespace vantry {

class LocalChangesDiffManager;

// What a repository document that shows the working copy's changes offers
// its working-copy diff client and the views of those changes. The client
// finds it as its repository controller's delegate. Main thread.
class LocalChangesClient {
 public:
  virtual ~LocalChangesClient() = default;

  // The document's client of the working-copy diff service; null when the
  // document has none.
  virtual std::shared_ptr<LocalChangesDiffManager> localChangesDiffManager() const = 0;
  // Whether the document's window shows the working-copy changes now.
  virtual bool isShowingLocalChanges() const = 0;
  // The current value on subscription, then every later one. A document
  // whose manager is bound to a window must provide it.
  virtual std::optional<platform::Publisher<bool>> isShowingLocalChangesPublisher() const = 0;
};

}  // namespace vantry
