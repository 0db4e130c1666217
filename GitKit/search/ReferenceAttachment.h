#pragma once

#include "GitKit/search/Attachment.h"
#include "GitKit/search/SearchReference.h"

#include <memory>

namespace vantry {

// A token for a branch (named with its remote when it is remote-tracking)
// or a tag; it has no tooltip.
class ReferenceAttachment final : public Attachment {
 public:
  static std::shared_ptr<const ReferenceAttachment> make(SearchReference reference);

  const SearchReference& reference() const { return m_reference; }
  AttachmentIdentity hashableToken() const override { return m_reference; }

 private:
  explicit ReferenceAttachment(SearchReference reference);

  const SearchReference m_reference;
};

}  // namespace vantry
