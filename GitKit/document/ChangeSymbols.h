#pragma once

#include <QIcon>
#include <QString>

namespace vantry {

// The symbols of kinds of change and of the changed-files filter, as masks
// to be tinted: pictures of ours, drawn on the interface's 16-unit grid with
// strokes heavy enough to read beside a line of text, for the symbols the
// interface lacks or draws too thin; the interface's own symbol otherwise.
// A null icon for a name neither knows.
class ChangeSymbols {
 public:
  static QIcon icon(const QString& symbol);
};

}  // namespace vantry
