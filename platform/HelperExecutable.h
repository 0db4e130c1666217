#pragma once

#include <QString>

#include <optional>

namespace platform {

// A helper executable installed with this program (a service, the credential
// helper): `name` looked up in $VANTRY_SERVICE_DIR, beside the running
// executable and in its installed tree's program folder (see ProgramLayout),
// in that order. None when none
// of those folders holds an executable file of that name. `name` is taken
// as a file name; callers with outside input check it first.
std::optional<QString> helperExecutablePath(const QString& name);

}  // namespace platform
