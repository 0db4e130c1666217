#pragma once

#include <QIcon>
#include <QString>

namespace vantry {

// The symbols of kinds of change and of the changed-files filter, as masks
// to be tinted: the interface's own symbol where it has one, else a picture
// of ours drawn on the same 16-unit grid. A null icon for any other name.
class ChangeSymbols {
 public:
  static QIcon icon(const QString& symbol);
};

}  // namespace vantry
