#pragma once

#include <QString>

namespace platform::ui {
class Document;
}

namespace vantry::app {

// What usage signals say of a document.
namespace DocumentFacts {

// A git document's: the extension of its first selected file in the commit
// context; any other's: its file's; "" when there is none.
QString fileExtension(const platform::ui::Document& document);
// A document of the git windows (mergetool, difftool, diff, history).
bool isGit(const platform::ui::Document& document);
// The git mergetool's and the two-file merge's.
bool isMerge(const platform::ui::Document& document);

}  // namespace DocumentFacts

}  // namespace vantry::app
