/*
 * Records in the standard user defaults that a merge has been shown.
 */
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"

#include "platform/UserDefaults.h"

namespace vantry {

void Keel2ViewControllerDelegate::didOpenMergeTool() {
  platform::UserDefaults::standard().setValue(kHasOpenedMergeToolKey, true);
}

}  // namespace vantry
