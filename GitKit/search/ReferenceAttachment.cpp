/*
 * Builds the chip of a branch or tag from its name, an icon and no tooltip.
 */
#include "GitKit/search/ReferenceAttachment.h"

#include "platform/ui/appearance/Icons.h"

namespace vantry {

namespace {

QIcon referenceIcon(const SearchReference& reference) {
  return platform::ui::Icons::icon(reference.branch() ? QStringLiteral("BranchSymbol")
                                                      : QStringLiteral("tag"));
}

}  // namespace

std::shared_ptr<const ReferenceAttachment> ReferenceAttachment::make(SearchReference reference) {
  return std::shared_ptr<const ReferenceAttachment>(new ReferenceAttachment(std::move(reference)));
}

// The base class is initialised before m_reference, so the name and icon are read here while
// `reference` still holds its value.
ReferenceAttachment::ReferenceAttachment(SearchReference reference)
    : Attachment(reference.name(), referenceIcon(reference), true, std::nullopt),
      m_reference(std::move(reference)) {}

}  // namespace vantry
