#pragma once

#include "GitCore/repository/RefreshTrigger.h"
#include "platform/NotificationCenter.h"
#include "platform/Published.h"

namespace vantry {

// The source of refresh requests and refresh notifications of one repository
// document (the name is spelled so).
class RefreshCenter {
 public:
  virtual ~RefreshCenter() = default;

  virtual void refresh(RefreshTrigger trigger, RefreshContext context) = 0;
  virtual void refresh(RefreshContext context) { refresh(RefreshTrigger::programmatic, context); }
  virtual void refresh(RefreshTrigger trigger) { refresh(trigger, RefreshContext::programmatic); }
  virtual void refresh() { refresh(RefreshTrigger::programmatic, RefreshContext::programmatic); }

  // Notifications, on the main queue, after refreshes that carry any of the
  // bits of `trigger` are posted for this centre's document.
  virtual platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) = 0;
};

}  // namespace vantry
