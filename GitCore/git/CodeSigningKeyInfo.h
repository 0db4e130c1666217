#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vantry {

// The signer of a commit as one GnuPG status line names it.
struct CodeSigningKeyInfo {
  std::optional<QString> name;
  std::optional<QString> email;  // without "<" and ">"
  std::optional<QString> keyID;
  std::optional<QString> rawOutput;  // the line without "[GNUPG:] "

  bool operator==(const CodeSigningKeyInfo&) const = default;

  // One signature line without its "[GNUPG:] " prefix: keyword, key id,
  // user id. Answers the key info and whether the keyword is GOODSIG. A
  // line without a key id gives an empty one; a line without a user id no
  // name.
  static std::pair<CodeSigningKeyInfo, bool> parse(const QString& statusLine);
};

}  // namespace vantry
