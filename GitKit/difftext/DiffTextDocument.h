#pragma once

#include "GitCore/repository/RefreshTrigger.h"
#include "platform/NotificationCenter.h"
#include "platform/Published.h"

#include <memory>

namespace vantry {

class DeltaRichTextManager;

// What a diff text controller reads of the repository document whose diff
// it shows; the repository document implements it. Main thread.
class DiffTextDocument {
 public:
  virtual ~DiffTextDocument() = default;

  // The repository's cache of built delta texts; null before the document
  // was set up.
  virtual std::shared_ptr<DeltaRichTextManager> richTextManager() const = 0;
  // How many diff lines the document's window shows at once.
  virtual int maxVisibleLineCount() const = 0;
  // The document's refresh notifications of `trigger`'s bits, throttled,
  // on the main queue.
  virtual platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) = 0;
};

}  // namespace vantry
