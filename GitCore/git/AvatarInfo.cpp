/*
 * Derives avatar texts and picture names from a commit signature or from the global git
 * configuration. The signature side asks the virtual signature() on each call and keeps no state;
 * initials and dates go through the shared AvatarFormatters.
 */
#include "GitCore/git/AvatarInfo.h"

#include "GitCore/git/AvatarFormatters.h"
#include "GitCore/git/Config.h"

#include <QStringList>

namespace vantry {

namespace {

// A configuration that cannot be had counts the same as a key that is not set.
std::optional<QString> globalValue(const QString& key) {
  const std::shared_ptr<Config> config = Config::global();
  if (!config) return std::nullopt;
  return config->string(key);
}

}  // namespace

std::optional<QUrl> AvatarInfo::avatarURL(const std::optional<QString>& email) {
  if (!email) return std::nullopt;
  // The characters a path segment may hold as they are (RFC 3986 pchar);
  // everything else is escaped, "/", "?", "#" and "%" among them.
  static const QByteArray kept = QByteArrayLiteral("!$&'()*+,;=:@");
  // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing: "x/y" becomes "x%2Fy". Strict
  // mode rejects a malformed URL instead of repairing it.
  const QUrl url(QStringLiteral("avatar://") + QString::fromLatin1(QUrl::toPercentEncoding(*email, kept)),
                 QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

QString AvatarInfo::avatarIdentifier(const std::optional<QString>& email) {
  return email ? QStringLiteral("avatar-") + *email : QString();
}

bool SignatureAvatarInfo::hasTooltip() const { return signature().has_value(); }

std::optional<QString> SignatureAvatarInfo::tooltip() const {
  // Asked once and kept, so the check and the use see the same value.
  const std::optional<Signature> person = signature();
  if (!person) return std::nullopt;
  return tooltip(*person);
}

QString SignatureAvatarInfo::tooltip(const Signature& signature) {
  // Joining only the parts that exist leaves no stray space when the name or the e-mail is
  // missing.
  QStringList parts;
  if (signature.name()) parts << *signature.name();
  if (signature.email()) parts << QLatin1Char('<') + *signature.email() + QLatin1Char('>');
  QString text = parts.join(QLatin1Char(' '));
  if (signature.date())
    text += QLatin1Char('\n') + AvatarFormatters::shared().dateFormatter().string(*signature.date());
  return text;
}

std::optional<QString> SignatureAvatarInfo::email() const {
  const std::optional<Signature> person = signature();
  if (!person) return std::nullopt;
  return person->email();
}

// None means there is no signature; a signature without a usable name gives an empty text instead.
std::optional<QString> SignatureAvatarInfo::initials() const {
  const std::optional<Signature> person = signature();
  if (!person) return std::nullopt;
  return AvatarFormatters::shared().initials(person->name());
}

std::optional<QString> GlobalUserAvatarInfo::email() const {
  return globalValue(QStringLiteral("user.email"));
}

std::optional<QString> GlobalUserAvatarInfo::initials() const {
  return AvatarFormatters::shared().initials(globalValue(QStringLiteral("user.name")));
}

}  // namespace vantry
