#include "GitCore/git/CodeSignatureStatus.h"

#include <QCoreApplication>

namespace vantry {

namespace {

// The length of "[GNUPG:] ", dropped whatever the characters are.
constexpr qsizetype kStatusPrefixLength = 9;

bool startsWithAny(const QString& line, const QStringList& prefixes) {
  return std::any_of(prefixes.cbegin(), prefixes.cend(),
                     [&](const QString& prefix) { return line.startsWith(prefix); });
}

}  // namespace

const QStringList& CodeSignatureStatus::statusKeywords() {
  static const QStringList keywords = {QStringLiteral("GOODSIG"),   QStringLiteral("EXPSIG"),
                                       QStringLiteral("EXPKEYSIG"), QStringLiteral("REVKEYSIG"),
                                       QStringLiteral("BADSIG"),    QStringLiteral("ERRSIG"),
                                       QStringLiteral("TRUST_"),    QStringLiteral("NO_PUBKEY")};
  return keywords;
}

const QStringList& CodeSignatureStatus::trustedLevels() {
  static const QStringList levels = {QStringLiteral("TRUST_MARGINAL"), QStringLiteral("TRUST_FULLY"),
                                     QStringLiteral("TRUST_ULTIMATE")};
  return levels;
}

CodeSignatureStatus::CodeSignatureStatus(const QStringList& statusLines) : m_kind(Kind::unsigned_) {
  std::optional<CodeSigningKeyInfo> keyInfo;
  bool notBad = false;
  bool trusted = false;
  for (const QString& fullLine : statusLines) {
    const QString line = fullLine.mid(kStatusPrefixLength);
    if (!startsWithAny(line, statusKeywords())) continue;
    if (line.startsWith(QLatin1String("TRUST_"))) {
      trusted = startsWithAny(line, trustedLevels());
    } else if (line.startsWith(QLatin1String("NO_PUBKEY"))) {
      notBad = true;
    } else {
      auto [parsed, good] = CodeSigningKeyInfo::parse(line);
      keyInfo = std::move(parsed);
      notBad = good;
    }
  }
  if (!keyInfo) return;
  m_keyInfo = std::move(keyInfo);
  m_kind = !notBad ? Kind::bad : (trusted ? Kind::good : Kind::unverified);
}

QString CodeSignatureStatus::label() const {
  switch (m_kind) {
    case Kind::good:
      //: Short label indicating a good GPG signature.
      return QCoreApplication::translate("signature", "Good Signature", "signature.good");
    case Kind::bad:
      if (m_keyInfo && m_keyInfo->rawOutput) {
        //: Short label indicating a bad GPG signature. %1 is replaced with raw output from GPG.
        return QCoreApplication::translate("signature", "Bad Signature: %1", "signature.bad.with.output")
            .arg(*m_keyInfo->rawOutput);
      }
      //: Short label indicating a bad GPG signature.
      return QCoreApplication::translate("signature", "Bad Signature", "signature.bad");
    case Kind::unverified:
      //: Short label indicating that a GPG signature could not be verified.
      return QCoreApplication::translate("signature", "Unable to Verify", "signature.unverified");
    case Kind::unsigned_:
      //: Short label indicating that a GPG signature is absent for a particular commit.
      return QCoreApplication::translate("signature", "Not Signed", "signature.unsigned");
  }
  return QString();
}

}  // namespace vantry
