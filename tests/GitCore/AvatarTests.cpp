/*
 * Checks how an avatar's tooltip, initials, URL and identifier follow from a person's name and
 * address, and when two avatars count as equal. Two small subclasses feed the base classes: one
 * supplies just a signature and leaves the rest to be derived, the other supplies the address and
 * initials as given. The last test takes the user from git's global configuration instead, so it
 * clears, sets and clears again two entries there.
 */
#include "GitCore/git/AvatarFormatters.h"
#include "GitCore/git/AvatarInfo.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// Overrides nothing but the signature, which may be absent, so the tests see what
// SignatureAvatarInfo itself makes of it.
class SignedBy final : public SignatureAvatarInfo {
 public:
  explicit SignedBy(std::optional<Signature> signature) : m_signature(std::move(signature)) {}
  std::optional<Signature> signature() const override { return m_signature; }

 private:
  std::optional<Signature> m_signature;
};

// Hands back the values it was given, so the URL and the identifier are the parts left for
// AvatarInfo to work out.
class ReadyMade final : public AvatarInfo {
 public:
  ReadyMade(std::optional<QString> email, std::optional<QString> initials)
      : m_email(std::move(email)), m_initials(std::move(initials)) {}
  bool hasTooltip() const override { return false; }
  std::optional<QString> tooltip() const override { return std::nullopt; }
  std::optional<QString> email() const override { return m_email; }
  std::optional<QString> initials() const override { return m_initials; }

 private:
  std::optional<QString> m_email;
  std::optional<QString> m_initials;
};

TEST(AvatarTests, UrlAndIdentifierFollowTheAddress) {
  struct Case {
    // Without an address there is no URL at all, yet the identifier is still a string, an empty
    // one.
    std::optional<const char*> email;
    std::optional<const char*> url;
    const char* identifier;
  };
  const std::vector<Case> cases = {
      {"ada@example.com", "avatar://ada@example.com", "avatar-ada@example.com"},
      // The URL keeps the case of the mailbox; its host is case-insensitive
      // and QUrl writes it in lower case.
      {"Ada@Example.com", "avatar://Ada@example.com", "avatar-Ada@Example.com"},
      {"a/b?c#d@example.com", "avatar://a%2Fb%3Fc%23d@example.com", "avatar-a/b?c#d@example.com"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email.value_or("none"));
    const ReadyMade info(c.email ? std::optional<QString>(S(*c.email)) : std::nullopt, S("AB"));
    const std::optional<QUrl> url = info.avatarURL();
    ASSERT_EQ(url.has_value(), c.url.has_value());
    if (url) {
      // Compared fully encoded so that the escapes show. A bare slash, question mark or hash in
      // the mailbox would end the part of the URL that holds user and host, so a/b?c#d has to
      // become a%2Fb%3Fc%23d.
      EXPECT_EQ(url->toString(QUrl::FullyEncoded), S(*c.url));
    }
    EXPECT_EQ(info.avatarIdentifier(), S(c.identifier));
  }
  const std::optional<QUrl> plain = AvatarInfo::avatarURL(S("ada@example.com"));
  EXPECT_EQ(plain->userName(), S("ada"));
  EXPECT_EQ(plain->host(), S("example.com"));
}

TEST(AvatarTests, SignatureDescriptions) {
  const QDateTime date(QDate(2026, 12, 21), QTime(20, 33, 4));
  const SignedBy full(Signature(S("Ada King Lovelace"), S("ada@example.com"), std::nullopt));
  EXPECT_TRUE(full.hasTooltip());
  EXPECT_EQ(full.tooltip(), S("Ada King Lovelace <ada@example.com>"));
  // Initials come from the first and the last word, and the middle name is passed over: Ada King
  // Lovelace gives AL.
  EXPECT_EQ(full.initials(), S("AL"));
  EXPECT_EQ(full.email(), S("ada@example.com"));

  const SignedBy dated(Signature(S("Ada"), S("ada@example.com"), date));
  EXPECT_EQ(dated.tooltip(),
            S("Ada <ada@example.com>\n") + AvatarFormatters::shared().dateFormatter().string(date));
  // The check above uses the formatter for its own expected value, so these two pin down what it
  // must contain: a year of four digits and a 24-hour time with seconds.
  EXPECT_TRUE(dated.tooltip()->contains(S("2026")));
  EXPECT_TRUE(dated.tooltip()->contains(S("20:33:04")));

  // A missing name leaves the bracketed address alone in the tooltip and gives initials that are
  // present but empty, unlike a missing signature, which gives none.
  const SignedBy nameless(Signature(std::nullopt, S("x@example.com"), std::nullopt));
  EXPECT_EQ(nameless.tooltip(), S("<x@example.com>"));
  EXPECT_EQ(nameless.initials(), QString());

  const SignedBy nobody(std::nullopt);
  EXPECT_FALSE(nobody.hasTooltip());
  EXPECT_EQ(nobody.tooltip(), std::nullopt);
  EXPECT_EQ(nobody.email(), std::nullopt);
  EXPECT_EQ(nobody.initials(), std::nullopt);
  EXPECT_EQ(nobody.avatarURL(), std::nullopt);
  EXPECT_EQ(nobody.avatarIdentifier(), QString());
}

TEST(AvatarTests, AnyAvatarInfoComparesAddressAndInitials) {
  const auto signature =
      std::make_shared<SignedBy>(Signature(S("Ada Lovelace"), S("ada@example.com"), std::nullopt));
  const AnyAvatarInfo a(signature);
  // Equality looks past the concrete type: Ada Lovelace shortens to AL, which matches the
  // ready-made initials. Missing initials or an address in another case make the two differ.
  EXPECT_EQ(a, AnyAvatarInfo(std::make_shared<ReadyMade>(S("ada@example.com"), S("AL"))));
  EXPECT_NE(a, AnyAvatarInfo(std::make_shared<ReadyMade>(S("ada@example.com"), std::nullopt)));
  EXPECT_NE(a, AnyAvatarInfo(std::make_shared<ReadyMade>(S("ADA@example.com"), S("AL"))));
  EXPECT_EQ(AnyAvatarInfo(std::make_shared<SignedBy>(std::nullopt)),
            AnyAvatarInfo(std::make_shared<ReadyMade>(std::nullopt, std::nullopt)));
  EXPECT_EQ(a.avatarIdentifier(), S("avatar-ada@example.com"));
}

TEST(AvatarTests, GlobalUserFromTheGlobalConfiguration) {
  test::GitRepo repo(false);
  // The same object is asked before and after the configuration changes, so it must read the
  // values anew and not keep its first answers.
  const GlobalUserAvatarInfo info;
  int ignored = 0;
  // git exits with an error when the key is not set, so the exit code is received here and not
  // checked.
  repo.git({S("config"), S("--global"), S("--unset-all"), S("user.email")}, &ignored);
  repo.git({S("config"), S("--global"), S("--unset-all"), S("user.name")}, &ignored);
  EXPECT_EQ(info.email(), std::nullopt);
  EXPECT_EQ(info.initials(), QString());
  EXPECT_EQ(info.avatarURL(), std::nullopt);
  EXPECT_EQ(info.avatarIdentifier(), QString());
  EXPECT_FALSE(info.hasTooltip());

  repo.git({S("config"), S("--global"), S("user.name"), S("grace brewster hopper")});
  repo.git({S("config"), S("--global"), S("user.email"), S("grace@example.com")});
  EXPECT_EQ(info.email(), S("grace@example.com"));
  // Initials are put in upper case: grace brewster hopper gives GH.
  EXPECT_EQ(info.initials(), S("GH"));
  EXPECT_EQ(info.avatarIdentifier(), S("avatar-grace@example.com"));
  // Global entries do not belong to this repository and would stay behind for later tests. The
  // checks above are EXPECTs, so a failed one still reaches these lines.
  repo.git({S("config"), S("--global"), S("--unset-all"), S("user.email")}, &ignored);
  repo.git({S("config"), S("--global"), S("--unset-all"), S("user.name")}, &ignored);
}

}  // namespace
