#pragma once

#include <QString>

namespace platform::ui {

// A text shown to the user: the translation of `key` ("welcome.open-button")
// from the installed translators, or `english` when there is none. Keys are
// dotted, lower case, and never shown themselves.
QString L(const char* key, const char* english);

}  // namespace platform::ui
