#pragma once

#include "GitCore/git/CodeSigningKeyInfo.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantry {

// What GnuPG said about one commit's signature.
class CodeSignatureStatus {
 public:
  enum class Kind { good, bad, unverified, unsigned_ };

  static CodeSignatureStatus good(CodeSigningKeyInfo keyInfo) { return {Kind::good, std::move(keyInfo)}; }
  static CodeSignatureStatus bad(CodeSigningKeyInfo keyInfo) { return {Kind::bad, std::move(keyInfo)}; }
  static CodeSignatureStatus unverified(CodeSigningKeyInfo keyInfo) {
    return {Kind::unverified, std::move(keyInfo)};
  }
  static CodeSignatureStatus unsignedStatus() { return {Kind::unsigned_, std::nullopt}; }

  // The status lines of one commit, each still beginning with "[GNUPG:] ".
  explicit CodeSignatureStatus(const QStringList& statusLines);

  // GOODSIG, EXPSIG, EXPKEYSIG, REVKEYSIG, BADSIG, ERRSIG, TRUST_, NO_PUBKEY.
  static const QStringList& statusKeywords();
  // TRUST_MARGINAL, TRUST_FULLY, TRUST_ULTIMATE.
  static const QStringList& trustedLevels();

  Kind kind() const { return m_kind; }
  // None for unsigned.
  const std::optional<CodeSigningKeyInfo>& keyInfo() const { return m_keyInfo; }
  bool isUnsigned() const { return m_kind == Kind::unsigned_; }
  // The short localised label the views show.
  QString label() const;

  bool operator==(const CodeSignatureStatus&) const = default;

 private:
  CodeSignatureStatus(Kind kind, std::optional<CodeSigningKeyInfo> keyInfo)
      : m_kind(kind), m_keyInfo(std::move(keyInfo)) {}

  Kind m_kind;
  std::optional<CodeSigningKeyInfo> m_keyInfo;
};

}  // namespace vantry
