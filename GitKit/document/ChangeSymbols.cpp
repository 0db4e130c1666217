/*
 * Looks up a symbol by name in a fixed table of SVG pictures and falls back to the interface's
 * icon set for names the table lacks. A name in both places gets the picture from the table.
 */
#include "GitKit/document/ChangeSymbols.h"

#include "platform/ui/appearance/Icons.h"

#include <QHash>

namespace vantry {

namespace {

// Heavy strokes: these are read at the size of a line of text.
const QHash<QString, QByteArray>& pictures() {
  // Built on the first call and kept until the program ends; C++ makes that initialisation
  // thread-safe. The pictures are plain black because they serve as masks whose colour comes
  // later. The svg delimiter of the raw strings is needed: one picture contains a closing
  // parenthesis followed by a quote, in its rotate(14 10 7) attribute, which would end an
  // undelimited raw string early.
  static const QHash<QString, QByteArray>
      table =
          {
              {QStringLiteral("plus"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M8 3v10M3 8h10" stroke="#000" stroke-width="2.4" stroke-linecap="round"/></svg>)svg"},
              {QStringLiteral("minus"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M3 8h10" stroke="#000" stroke-width="2.4" stroke-linecap="round"/></svg>)svg"},
              {QStringLiteral("arrow.backward"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M13.5 8H3M7.5 3.5L3 8l4.5 4.5" fill="none" stroke="#000" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/></svg>)svg"},
              {QStringLiteral("rectangle.portrait.on.rectangle.portrait.angled.fill"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="6" y="1.5" width="8" height="11" rx="1.5" transform="rotate(14 10 7)"/><path fill-rule="evenodd" d="M3 3.5h5.5A1.5 1.5 0 0 1 10 5v8.5A1.5 1.5 0 0 1 8.5 15H3a1.5 1.5 0 0 1-1.5-1.5V5A1.5 1.5 0 0 1 3 3.5z"/></svg>)svg"},
              {QStringLiteral("t.square.fill"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M3 1h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2zM4.5 4v1.8h2.6V12h1.8V5.8h2.6V4z"/></svg>)svg"},
              {QStringLiteral("exclamationmark.square.fill"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M3 1h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2zM7 3.5h2l-.3 5.5H7.3zM7 11a1 1 0 1 0 2 0a1 1 0 1 0-2 0z"/></svg>)svg"},
              {QStringLiteral("square.split.2x1"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="1.75" y="1.75" width="12.5" height="12.5" rx="2.5" fill="none" stroke="#000" stroke-width="1.3"/><path d="M8 2v12" stroke="#000" stroke-width="1.3"/></svg>)svg"},
              {QStringLiteral("plus.square"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="1.75" y="1.75" width="12.5" height="12.5" rx="2.5" fill="none" stroke="#000" stroke-width="1.3"/><path d="M8 4.8v6.4M4.8 8h6.4" stroke="#000" stroke-width="1.4" stroke-linecap="round"/></svg>)svg"},
              {QStringLiteral("minus.square"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="1.75" y="1.75" width="12.5" height="12.5" rx="2.5" fill="none" stroke="#000" stroke-width="1.3"/><path d="M4.8 8h6.4" stroke="#000" stroke-width="1.4" stroke-linecap="round"/></svg>)svg"},
              {QStringLiteral("arrow.left.square"), R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="1.75" y="1.75" width="12.5" height="12.5" rx="2.5" fill="none" stroke="#000" stroke-width="1.3"/><path d="M11.2 8H5M7.6 5.3L4.9 8l2.7 2.7" fill="none" stroke="#000" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>)svg"},
              {QStringLiteral("minus.square.fill"),
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path fill-rule="evenodd" d="M3 1h10a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V3a2 2 0 0 1 2-2zM4.5 7.2v1.6h7V7.2z"/></svg>)svg"},
          };
  return table;
}

}  // namespace

// Names must match exactly, including case. For example, "plus" is in the table and is rendered
// from its SVG, while "doc" is not and goes to Icons::icon().
QIcon ChangeSymbols::icon(const QString& symbol) {
  const auto picture = pictures().constFind(symbol);
  // Both iterators must come from the same container to be compared, which holds because
  // pictures() returns the one static table on each call.
  if (picture == pictures().constEnd()) return platform::ui::Icons::icon(symbol);
  return platform::ui::Icons::fromSvg(*picture);
}

}  // namespace vantry
