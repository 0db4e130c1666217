#pragma once

#include "GitCore/diff/DiffFailure.h"

#include <QString>

namespace vantry {

// The words a diff view shows in place of a diff, or of a file's patch,
// that failed: what could not be read, by id and path, and the reader's
// reason; for an index in a form that is not read, how to turn that form
// off.
QString diffFailureText(const DiffFailure& failure);

}  // namespace vantry
