#pragma once

#include <QString>
#include <QStringList>

#include <git2.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace vantry {

// Lends `texts` to libgit2 as a git_strarray for the duration of `body`:
// each text is copied as a NUL-terminated UTF-8 string (one whose copy
// cannot be made is left out), and every copy is freed when the body returns
// or throws. The body must not keep the array or its strings.
template <class F>
auto withGitStrArray(const QStringList& texts, F&& body) -> decltype(body(std::declval<git_strarray&>())) {
  struct Copies {
    std::vector<char*> strings;
    ~Copies() {
      for (char* copy : strings) std::free(copy);
    }
  } copies;
  copies.strings.reserve(std::size_t(texts.size()));
  for (const QString& text : texts) {
    if (char* copy = ::strdup(text.toUtf8().constData())) copies.strings.push_back(copy);
  }
  git_strarray array{copies.strings.data(), copies.strings.size()};
  return body(array);
}

}  // namespace vantry
