#include "GitKit/document/PermissionError.h"

#include "platform/ui/Localized.h"

namespace vantry {

PermissionError::PermissionError()
    : platform::ui::DocumentError(
          platform::ui::L("repository.error.permission", "The repository could not be opened."),
          platform::ui::L("repository.error.permission.reason",
                          "Vantry does not have permission to read the repository's folder or its index.")) {}

}  // namespace vantry
