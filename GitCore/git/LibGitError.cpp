#include "GitCore/git/LibGitError.h"

#include "Utilities/Logging.h"

#include <QStringDecoder>

#include <git2.h>

#include <algorithm>
#include <cstring>

namespace vantry {

namespace {

QString strictUtf8(const char* bytes) {
  if (bytes == nullptr) return QString();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
  return decoder.hasError() ? QString() : text;
}

}  // namespace

LibGitError::LibGitError(std::optional<std::int64_t> code, std::optional<QString> message)
    : m_code(code), m_message(std::move(message)) {
  m_what = m_message ? m_message->toStdString() : std::string();
}

// The message says what failed, so it is shown; only the paths in it are
// the user's private data.
LibGitError LibGitError::fromFailedCall(int status, std::source_location where) {
  const git_error* last = git_error_last();
  QString message = last ? strictUtf8(last->message) : QString();
  git_error_clear();
  logError(nullptr, "libgit error: %{public}@ (%d): %{public, redact.paths}@", operationName(where), status,
           message);
  return LibGitError(std::int64_t(status), message);
}

LibGitError LibGitError::fromFailedCall(int status, std::string_view logFormat) {
  const git_error* last = git_error_last();
  QString message = last ? strictUtf8(last->message) : QString();
  git_error_clear();
  logError(nullptr, logFormat, message);
  return LibGitError(std::int64_t(status), message);
}

void LibGitError::clearLastError() { git_error_clear(); }

bool LibGitError::found(int status, std::source_location where) {
  if (status != GIT_ENOTFOUND) return succeeded(status, where);
  const git_error* last = git_error_last();
  const QString message = last ? strictUtf8(last->message) : QString();
  git_error_clear();
  logDebug(nullptr, "%{public}@: %{public, redact.paths}@", operationName(where), message);
  return false;
}

void LibGitError::checkPeel(int status, std::source_location where) {
  // libgit2 answers GIT_EINVALIDSPEC for a blob or a tree itself, GIT_EPEEL
  // for a tag of one.
  if (status != GIT_EPEEL && status != GIT_EINVALIDSPEC) {
    check(status, where);
    return;
  }
  const git_error* last = git_error_last();
  QString message = last ? strictUtf8(last->message) : QString();
  git_error_clear();
  logDebug(nullptr, "%{public}@ (%d): %{public, redact.paths}@", operationName(where), status, message);
  throw LibGitError(std::int64_t(status), message);
}

QString LibGitError::operationName(const std::source_location& where) {
  // GCC writes "std::optional<QString> vantry::Config::string(const
  // QString&) const::<lambda()>": the name ends at the first parenthesis
  // outside template arguments and begins after the last space before it.
  // Clang writes an anonymous namespace as "(anonymous namespace)", which
  // is neither.
  constexpr std::string_view kClangAnonymous = "(anonymous namespace)::";
  const std::string_view signature = where.function_name();
  int depth = 0;
  size_t begin = 0;
  size_t end = signature.size();
  for (size_t i = 0; i < signature.size(); ++i) {
    const char c = signature[i];
    if (depth == 0 && signature.substr(i).starts_with(kClangAnonymous)) {
      i += kClangAnonymous.size() - 1;
    } else if (c == '<') {
      ++depth;
    } else if (c == '>') {
      depth = std::max(depth - 1, 0);
    } else if (depth == 0 && c == ' ') {
      begin = i + 1;
    } else if (depth == 0 && c == '(') {
      end = i;
      break;
    }
  }
  std::string_view name = signature.substr(begin, end - begin);
  for (std::string_view prefix :
       {std::string_view("vantry::"), std::string_view("{anonymous}::"), kClangAnonymous}) {
    while (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  }
  return name.empty() ? QString::fromUtf8(signature.data(), qsizetype(signature.size()))
                      : QString::fromUtf8(name.data(), qsizetype(name.size()));
}

}  // namespace vantry
