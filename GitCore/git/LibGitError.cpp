#include "GitCore/git/LibGitError.h"

#include "Utilities/Logging.h"

#include <QStringDecoder>

#include <git2.h>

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
LibGitError LibGitError::fromFailedCall(int status) {
  return fromFailedCall(status, "libgit error: %{public, redact.paths}@");
}

LibGitError LibGitError::fromFailedCall(int status, std::string_view logFormat) {
  const git_error* last = git_error_last();
  QString message = last ? strictUtf8(last->message) : QString();
  git_error_clear();
  logError(nullptr, logFormat, message);
  return LibGitError(std::int64_t(status), message);
}

}  // namespace vantry
