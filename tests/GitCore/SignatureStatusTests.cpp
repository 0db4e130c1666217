/*
 * Reads the machine-readable status lines of GnuPG and checks the verdict, the key details and the
 * label drawn from them. The verdict combines the signature line with trust and missing-key lines
 * from the whole list, while the key details come from parsing a single line. Each test is a table
 * or a row of short lists, with no repository and no running gpg.
 */
#include "GitCore/git/CodeSignatureStatus.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// Puts the marker GnuPG writes before each status line in front of the given texts, so the tables
// show only keyword and arguments.
QStringList lines(std::initializer_list<const char*> texts) {
  QStringList result;
  for (const char* text : texts) result << S("[GNUPG:] ") + S(text);
  return result;
}

using Kind = CodeSignatureStatus::Kind;

TEST(SignatureStatusTests, StatusOfOneCommit) {
  struct Case {
    const char* name;
    QStringList lines;
    Kind kind;
  };
  // A good signature needs a trust line of marginal or better, before or after it; otherwise it is
  // unverified. ERRSIG alone is bad, but with NO_PUBKEY it becomes unverified, as the key to check
  // it with is absent. Without a signature line the result is unsigned, whatever else is listed.
  const std::vector<Case> cases = {
      {"good and ultimately trusted", lines({"GOODSIG ABC Ada <ada@example.com>", "TRUST_ULTIMATE 0 pgp"}),
       Kind::good},
      {"good, trust before the signature", lines({"TRUST_FULLY 0 pgp", "GOODSIG ABC Ada <ada@example.com>"}),
       Kind::good},
      {"good, untrusted", lines({"GOODSIG ABC Ada <ada@example.com>", "TRUST_UNDEFINED 0 pgp"}),
       Kind::unverified},
      {"good without a trust line", lines({"GOODSIG ABC Ada <ada@example.com>"}), Kind::unverified},
      {"missing public key", lines({"ERRSIG ABC 1 8 00 1700000000 9 FPR", "NO_PUBKEY ABC"}),
       Kind::unverified},
      {"error alone", lines({"ERRSIG ABC 1 8 00 1700000000 9 FPR"}), Kind::bad},
      {"bad", lines({"BADSIG ABC Ada <ada@example.com>"}), Kind::bad},
      {"expired key", lines({"EXPKEYSIG ABC Ada <ada@example.com>", "TRUST_ULTIMATE"}), Kind::bad},
      {"later signature line decides", lines({"BADSIG ABC Ada", "GOODSIG DEF Bob", "TRUST_MARGINAL"}),
       Kind::good},
      {"only trust and key lines", lines({"TRUST_ULTIMATE", "NO_PUBKEY ABC"}), Kind::unsigned_},
      {"unknown keywords", lines({"KEY_CONSIDERED ABC 0", "SIG_ID x y z"}), Kind::unsigned_},
      {"no lines", {}, Kind::unsigned_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodeSignatureStatus(c.lines).kind(), c.kind);
  }
}

TEST(SignatureStatusTests, KeyInfoOfASignatureLine) {
  struct Case {
    const char* line;
    std::optional<const char*> name;
    std::optional<const char*> email;
    const char* keyID;
  };
  // The name runs from after the key id to the angle bracket: inner double spaces stay, outer ones
  // go, and doubled brackets are stripped from the address. Without brackets the address is
  // absent. The numbers after the key id of an ERRSIG line must not be taken for a name.
  const std::vector<Case> cases = {
      {"GOODSIG 1234ABCD Ada King Lovelace <ada@example.com>", "Ada King Lovelace", "ada@example.com",
       "1234ABCD"},
      {"GOODSIG 1234ABCD Ada King", "Ada King", std::nullopt, "1234ABCD"},
      {"GOODSIG 1234ABCD Ada  King <<ada@example.com>>", "Ada  King", "ada@example.com", "1234ABCD"},
      {"ERRSIG 1234ABCD 1 8 00 1700000000 9 FPR", std::nullopt, std::nullopt, "1234ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The line is passed without the marker, and rawOutput gives it back unchanged.
    const auto [info, good] = CodeSigningKeyInfo::parse(S(c.line));
    EXPECT_EQ(info.name, c.name ? std::optional<QString>(S(*c.name)) : std::nullopt);
    EXPECT_EQ(info.email, c.email ? std::optional<QString>(S(*c.email)) : std::nullopt);
    EXPECT_EQ(info.keyID, S(c.keyID));
    EXPECT_EQ(info.rawOutput, S(c.line));
    // The flag tells whether the line's keyword was GOODSIG; it says nothing about trust.
    EXPECT_EQ(good, QByteArray(c.line).startsWith("GOODSIG"));
  }
}

TEST(SignatureStatusTests, Labels) {
  const CodeSignatureStatus bad(lines({"BADSIG ABC Ada <ada@example.com>"}));
  EXPECT_EQ(bad.label(), S("Bad Signature: BADSIG ABC Ada <ada@example.com>"));
  // Without any raw output the label ends after the words, with no colon left hanging.
  EXPECT_EQ(CodeSignatureStatus::bad(CodeSigningKeyInfo{}).label(), S("Bad Signature"));
  EXPECT_EQ(CodeSignatureStatus(lines({"GOODSIG A B", "TRUST_FULLY"})).label(), S("Good Signature"));
  EXPECT_EQ(CodeSignatureStatus(lines({"GOODSIG A B"})).label(), S("Unable to Verify"));
  EXPECT_EQ(CodeSignatureStatus::unsignedStatus().label(), S("Not Signed"));
  EXPECT_TRUE(CodeSignatureStatus::unsignedStatus().isUnsigned());
  // An unsigned status has no key details at all, rather than empty ones.
  EXPECT_FALSE(CodeSignatureStatus::unsignedStatus().keyInfo().has_value());
  EXPECT_EQ(CodeSignatureStatus(lines({"GOODSIG A B"})), CodeSignatureStatus(lines({"GOODSIG A B"})));
  // The two differ only in the signer's name, so equality must look at the key details and not
  // just at the verdict.
  EXPECT_NE(CodeSignatureStatus(lines({"GOODSIG A B"})), CodeSignatureStatus(lines({"GOODSIG A C"})));
}

}  // namespace
