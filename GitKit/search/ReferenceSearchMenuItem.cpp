/*
 * Makes a new token from a copy of the row's reference each call.
 */
#include "GitKit/search/ReferenceSearchMenuItem.h"

#include "GitKit/search/ReferenceAttachment.h"

namespace vantry {

std::shared_ptr<const Attachment> ReferenceSearchMenuItem::attachment() const {
  return ReferenceAttachment::make(m_reference);
}

}  // namespace vantry
