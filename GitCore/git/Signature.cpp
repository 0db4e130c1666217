/*
 * Converts between libgit2's signatures and the value type used here, and builds the default
 * identity from the configuration.
 */
#include "GitCore/git/Signature.h"

#include "GitCore/git/Config.h"
#include "GitCore/git/Repository.h"

namespace vantry {

Signature::Signature(const git_signature& signature)
    : m_name(QString::fromUtf8(signature.name)),
      m_email(QString::fromUtf8(signature.email)),
      m_date(QDateTime::fromSecsSinceEpoch(signature.when.time, Qt::UTC)) {}

LibGitHandle<git_signature> Signature::gitSignature() const {
  const QDateTime now = QDateTime::currentDateTime();
  const git_time_t seconds = m_date ? m_date->toSecsSinceEpoch() : now.toSecsSinceEpoch();
  // Qt gives the offset in seconds and libgit2 takes minutes: 7200 becomes 120 for two hours east
  // of UTC.
  const int offsetMinutes = now.offsetFromUtc() / 60;
  // The bytes are held in named variables because constData() points into them and must stay valid
  // through the call below.
  const QByteArray name = m_name ? m_name->toUtf8() : QByteArray();
  const QByteArray email = m_email ? m_email->toUtf8() : QByteArray();
  LibGitHandle<git_signature> signature;
  if (git_signature_new(out(signature), m_name ? name.constData() : nullptr,
                        m_email ? email.constData() : nullptr, seconds, offsetMinutes) != 0) {
    // A refusal is answered with no signature and not reported; the stale
    // error must not surface in a later, unrelated failure.
    git_error_clear();
    return nullptr;
  }
  return signature;
}

Signature Repository::defaultSignature() const {
  // The lock covers fetching the configuration object; the values are read after it is released.
  const std::shared_ptr<Config> local = withLock([this] { return config(); });
  const std::shared_ptr<Config> global = Config::global();
  // Looks a key up in the repository's configuration first, then in the global one. A key in
  // neither gives a null string, so name and e-mail are always present in the result.
  auto value = [&](const QString& key) {
    std::optional<QString> text = local ? local->string(key) : std::nullopt;
    if (!text && global) text = global->string(key);
    return text.value_or(QString());
  };
  return Signature(value(QStringLiteral("user.name")), value(QStringLiteral("user.email")),
                   QDateTime::currentDateTime());
}

}  // namespace vantry
