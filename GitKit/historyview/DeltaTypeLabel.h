#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QString>

namespace vantry {

// The localised one-word label of a kind of change ("Added", "Type
// Changed"), one per kind.
QString deltaTypeShortLabel(DeltaType type);

}  // namespace vantry
