/*
 * Derives the place of a session on disk from its process id, repository and two revisions. The
 * values are rendered as text, the UTF-8 bytes are hashed, and the decimal hash names a folder
 * inside the private folder. Separate tool runs find each other only by computing the same name,
 * so any change to the rendering or the hash cuts them off from existing sessions.
 */
#include "handoff/DiffToolSession.h"

#include "handoff/PrivateFolder.h"

namespace vantry {

namespace {

// A string between double quotes, with backslash escapes for quotes,
// backslashes and control characters.
QString quoted(const QString& text) {
  QString result;
  result.reserve(text.size() + 2);
  result += QLatin1Char('"');
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '"':
        result += QLatin1String("\\\"");
        break;
      case '\\':
        result += QLatin1String("\\\\");
        break;
      case '\0':
        result += QLatin1String("\\0");
        break;
      case '\t':
        result += QLatin1String("\\t");
        break;
      case '\n':
        result += QLatin1String("\\n");
        break;
      case '\r':
        result += QLatin1String("\\r");
        break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
          result += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
        } else {
          result += c;
        }
    }
  }
  result += QLatin1Char('"');
  return result;
}

// Quoting keeps an absent value apart from the text "nil", which gives Optional("nil").
QString optionalText(const std::optional<QString>& value) {
  return value ? QStringLiteral("Optional(") + quoted(*value) + QLatin1Char(')') : QStringLiteral("nil");
}

}  // namespace

QString DiffToolSession::renderSessionValues(std::optional<int32_t> pid, const QString& repo,
                                             const std::optional<QString>& revspecA,
                                             const std::optional<QString>& revspecB) {
  const QString pidText =
      pid ? QStringLiteral("Optional(") + QString::number(*pid) + QLatin1Char(')') : QStringLiteral("nil");
  // Colons inside a value cannot be taken for separators, because each text is quoted and its own
  // quotes are escaped. The repository is never absent but goes through the same optional form.
  return pidText + QLatin1Char(':') + optionalText(repo) + QLatin1Char(':') + optionalText(revspecA) +
         QLatin1Char(':') + optionalText(revspecB);
}

uint64_t DiffToolSession::fnv1a64(const QByteArray& bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    // char may be signed; without the cast a byte such as 0xc3 would be sign-extended and change
    // the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(byte);
    // The product wraps modulo 2^64, as the hash requires. Empty input returns the starting value.
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

QString DiffToolSession::sessionKey() const {
  return QString::number(fnv1a64(renderSessionValues(pid(), repo(), revspecA(), revspecB()).toUtf8()));
}

QString DiffToolSession::sessionFolderPath() const {
  return PrivateFolder::path() + QLatin1Char('/') + sessionKey();
}

QString DiffToolSession::metadataFilePath() const {
  return sessionFolderPath() + QStringLiteral("/.vantry-difftool");
}

}  // namespace vantry
