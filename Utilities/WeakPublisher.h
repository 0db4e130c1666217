#pragma once

#include "platform/NotificationCenter.h"
#include "platform/Published.h"

#include <QString>

#include <memory>

namespace vantry {

// The notifications named `name` from the default centre, posted by any
// object. Each passes on the posting thread, re-made with its name and user
// information and without its object, so that no subscriber holds a poster.
platform::Publisher<platform::Notification> weakPublisher(const QString& name);

// As above, for the notifications of `object` only, which is held weakly: a
// notification passes when its object is that very object (the same
// instance, not another one made later at the same address), or when it has
// no object and `object` is gone.
platform::Publisher<platform::Notification> weakPublisher(const QString& name, std::weak_ptr<void> object);

}  // namespace vantry
