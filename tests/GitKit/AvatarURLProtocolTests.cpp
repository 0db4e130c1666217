/*
 * Checks the way from an address to a picture: the avatar URL made from the address, the GitHub
 * and Gravatar requests made for it, and the load that asks them in turn and passes usable bytes
 * to its client, the disk cache and the image table. The fake transport completes a fetch inside
 * answer(), so a load moves on in the test's own thread and the next count can be checked without
 * waiting. AvatarLoadTest has its own disk cache and failure memory, but the image table is shared
 * by the process, so its tests use different addresses.
 */
#include "GitCore/git/AvatarInfo.h"
#include "GitKit/historyview/avatars/AvatarFetchFailures.h"
#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarURLCache.h"
#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "GitKit/historyview/avatars/NetworkAvatarTransport.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/AvatarFakeTransport.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/common/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace std::chrono_literals;

namespace {

using vantry::test::S;

using RecordingClient = test::RecordingAvatarClient;

// Builds the expected URL apart from the code under test. The digest is taken of the address as
// written, so Ada@ and ada@ give different URLs.
QString gravatar(const char* address) {
  return S("https://www.gravatar.com/avatar/") +
         QString::fromLatin1(QCryptographicHash::hash(QByteArray(address), QCryptographicHash::Md5).toHex()) +
         S(".png?s=96&d=404");
}

TEST(AvatarURLProtocolTest, AddressesMapToServiceRequests) {
  const AvatarEndpoints endpoints;
  struct Case {
    const char* address;
    QString gitHub;
    std::optional<QString> gravatar;
  };
  // In a no-reply address the part before a plus is the id, even when it is empty; without a plus
  // the whole user part is the name. The suffix is matched by case, so USERS makes an ordinary
  // address. In the email parameter, plus, ampersand and equals are escaped, since a bare
  // ampersand would start a new parameter.
  const std::vector<Case> cases = {
      {"12345+octo@users.noreply.github.com", S("https://avatars.githubusercontent.com/u/12345?size=96"),
       std::nullopt},
      {"octo-cat@users.noreply.github.com", S("https://github.com/octo-cat.png?s=96"), std::nullopt},
      {"+octo@users.noreply.github.com", S("https://avatars.githubusercontent.com/u/?size=96"), std::nullopt},
      {"ada@example.com", S("https://avatars.githubusercontent.com/u/e?email=ada@example.com&s=96"),
       gravatar("ada@example.com")},
      {"Ada@example.com", S("https://avatars.githubusercontent.com/u/e?email=Ada@example.com&s=96"),
       gravatar("Ada@example.com")},
      {"a+b&c=d@example.com",
       S("https://avatars.githubusercontent.com/u/e?email=a%2Bb%26c%3Dd@example.com&s=96"),
       gravatar("a+b&c=d@example.com")},
      {"octo@USERS.noreply.github.com",
       S("https://avatars.githubusercontent.com/u/e?email=octo@USERS.noreply.github.com&s=96"),
       gravatar("octo@USERS.noreply.github.com")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const QString address = QString::fromUtf8(c.address);
    EXPECT_EQ(AvatarURLProtocol::gitHubAvatarURL(address, endpoints).toString(QUrl::FullyEncoded), c.gitHub);
    const std::optional<QUrl> gravatarURL = AvatarURLProtocol::gravatarURL(address, endpoints);
    EXPECT_EQ(gravatarURL ? std::optional(gravatarURL->toString(QUrl::FullyEncoded)) : std::nullopt,
              c.gravatar);
  }
}

TEST(AvatarURLProtocolTest, EndpointsComeFromSettings) {
  QTemporaryDir folder;
  platform::UserDefaults defaults(folder.filePath(S("defaults")));
  defaults.setValue(S("AvatarGitHubAvatarHost"), S("avatars.mirror.example"));
  defaults.setValue(S("AvatarGravatarPrefix"), S(""));
  const AvatarEndpoints endpoints = AvatarEndpoints::fromDefaults(defaults);
  EXPECT_EQ(AvatarURLProtocol::gitHubAvatarURL(S("ada@example.com"), endpoints).toString(QUrl::FullyEncoded),
            S("https://avatars.mirror.example/u/e?email=ada@example.com&s=96"));
  EXPECT_EQ(endpoints.gravatarAvatarPrefix, AvatarEndpoints().gravatarAvatarPrefix);
  EXPECT_EQ(endpoints.gitHubNoReplySuffix, AvatarEndpoints().gitHubNoReplySuffix);
}

TEST(AvatarURLProtocolTest, AvatarURLsGiveBackTheirAddress) {
  struct Case {
    const char* email;
    const char* address;
  };
  // The user part keeps its reserved characters and its case. A text without an at sign becomes
  // the host with an empty user part, so it comes back with an at sign in front.
  const std::vector<Case> cases = {
      {"ada@example.com", "ada@example.com"},
      {"a+b/c?d#e%f@example.com", "a+b/c?d#e%f@example.com"},
      {"Ada@Example.COM", "Ada@example.com"},  // Qt lowers host names
      {"no-user-part", "@no-user-part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    const std::optional<QUrl> url = AvatarInfo::avatarURL(QString::fromUtf8(c.email));
    ASSERT_TRUE(url);
    EXPECT_TRUE(AvatarURLProtocol::canInit(*url));
    EXPECT_EQ(AvatarURLProtocol::address(*url), QString::fromUtf8(c.address));
  }
  // The same user and host under https are refused: user and host alone do not make an avatar URL.
  EXPECT_FALSE(AvatarURLProtocol::canInit(QUrl(S("https://ada@example.com"))));
}

class AvatarLoadTest : public ::testing::Test {
 protected:
  void TearDown() override { test::FakeAvatarTransport::dropAllPending(); }

  std::shared_ptr<AvatarURLProtocol> load(const QString& email) {
    // Each call puts a new client in the fixture, so what it holds belongs to the load made last.
    // The load is not started here.
    client = std::make_shared<RecordingClient>();
    return std::make_shared<AvatarURLProtocol>(*AvatarInfo::avatarURL(email), client, transport,
                                               AvatarEndpoints(), cache, failures);
  }

  QTemporaryDir folder;
  AvatarURLCache cache{folder.path() + S("/avatars")};
  AvatarFetchFailures failures;
  std::shared_ptr<test::FakeAvatarTransport> transport = std::make_shared<test::FakeAvatarTransport>();
  std::shared_ptr<RecordingClient> client;
};

TEST_F(AvatarLoadTest, ServicesAreAskedInTurnUntilOneGivesAPicture) {
  struct Case {
    const char* name;
    const char* email;
    std::vector<AvatarFetchResult> answers;
    size_t delivered;  // index of the answer whose body reaches the client, or answers.size()
  };
  // GitHub's picture for an ordinary address may be 96 pixels high; at 97 Gravatar is asked.
  // Gravatar's 200 and the no-reply 400 are passed on, so that limit does not hold for them here.
  // An index equal to the number of answers means that nothing was delivered: two network errors
  // give 2.
  const std::vector<Case> cases = {
      {"GitHub picture of 96", "one@example.com", {test::picture(96, 96)}, 0},
      {"GitHub picture of 97, Gravatar picture",
       "two@example.com",
       {test::picture(97, 97), test::picture(200, 200)},
       1},
      {"no-reply picture of any height", "7+x@users.noreply.github.com", {test::picture(400, 400)}, 0},
      {"not an image, then a 404 page",
       "three@example.com",
       {test::page("<html>"), test::page("404 Not Found")},
       2},
      {"network errors", "four@example.com", {test::networkError(), test::networkError()}, 2},
      {"no-reply failure skips Gravatar", "x@users.noreply.github.com", {test::networkError()}, 1},
      {"a picture too large to decode",
       "five@example.com",
       {test::picture(10, 3000), test::networkError()},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport = std::make_shared<test::FakeAvatarTransport>();
    const auto protocol = load(S(c.email));
    protocol->startLoading();
    for (size_t i = 0; i < c.answers.size(); ++i) {
      // Exactly i + 1 fetches before answer i: a service is asked only once the one before it has
      // failed to give a picture, and then inside answer().
      ASSERT_EQ(transport->count(), i + 1);
      transport->answer(i, c.answers[i]);
    }
    EXPECT_EQ(transport->count(), c.answers.size());
    EXPECT_EQ(client->finishes, 1);
    const std::optional<QImage> named = AvatarImageTable::shared().image(protocol->url().toString());
    // An address is remembered as failed only when nothing was delivered; a refused GitHub picture
    // followed by one from Gravatar leaves no record.
    EXPECT_EQ(failures.failedRecently(protocol->url()), c.delivered == c.answers.size());
    if (c.delivered < c.answers.size()) {
      EXPECT_EQ(client->data, std::vector<QByteArray>{c.answers[c.delivered].data});
      EXPECT_EQ(cache.cachedData(protocol->url()), c.answers[c.delivered].data);
      EXPECT_TRUE(named);
    } else {
      EXPECT_TRUE(client->data.empty());
      EXPECT_FALSE(cache.cachedData(protocol->url()));
      EXPECT_FALSE(named);
    }
  }
}

TEST_F(AvatarLoadTest, ASecondLoadIsAnsweredFromTheDiskCache) {
  load(S("cached@example.com"))->startLoading();
  transport->answer(0, test::picture(32, 32));
  const auto again = load(S("cached@example.com"));
  again->startLoading();
  EXPECT_EQ(transport->count(), 1u);
  EXPECT_EQ(client->data, std::vector<QByteArray>{test::pngBytes(32, 32)});
  EXPECT_EQ(client->finishes, 1);
  // The file is named by a digest, never by the address.
  const QStringList files = QDir(cache.folder()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_FALSE(files[0].contains(S("cached")));
}

// A load that got nothing is remembered: the next one of the address ends
// without asking until the memory lapses, and a picture then clears it.
TEST_F(AvatarLoadTest, AFailedAddressIsNotAskedAgainUntilItsFailureLapses) {
  load(S("gone@example.com"))->startLoading();
  transport->answer(0, test::networkError());
  transport->answer(1, test::page("404 Not Found"));
  const auto again = load(S("gone@example.com"));
  again->startLoading();
  // Still the two fetches of the first load: the second one finishes, without data, and asks
  // nobody.
  EXPECT_EQ(transport->count(), 2u);
  EXPECT_TRUE(client->data.empty());
  EXPECT_EQ(client->finishes, 1);

  // Another address is asked as before.
  load(S("here@example.com"))->startLoading();
  EXPECT_EQ(transport->count(), 3u);
  transport->answer(2, test::picture(16, 16));

  // A failure older than the memory's span asks again.
  failures.record(again->url(), AvatarFetchFailures::Clock::now() - AvatarFetchFailures::kRetryAfter);
  load(S("gone@example.com"))->startLoading();
  ASSERT_EQ(transport->count(), 4u);
  transport->answer(3, test::picture(16, 16));
  EXPECT_EQ(client->finishes, 1);
  EXPECT_FALSE(failures.failedRecently(again->url()));
  // failedRecently() would be false for a lapsed entry as well; the count shows that the entry
  // itself is gone.
  EXPECT_EQ(failures.count(), 0);

  // A stopped load failed nothing: the address is asked next time.
  const auto stopped = load(S("stopped@example.com"));
  stopped->startLoading();
  stopped->stopLoading();
  // The error comes after the stop, so it neither asks Gravatar nor is recorded. The next load
  // makes the sixth fetch: two for gone, one each for here and the retry, and two for stopped.
  transport->answer(4, test::networkError());
  EXPECT_FALSE(failures.failedRecently(stopped->url()));
  load(S("stopped@example.com"))->startLoading();
  EXPECT_EQ(transport->count(), 6u);
}

TEST(AvatarFetchFailuresTest, AFailureLastsItsSpanAndLapsedOnesGoAsTheMemoryGrows) {
  using Clock = AvatarFetchFailures::Clock;
  AvatarFetchFailures failures;
  const Clock::time_point start = Clock::now();
  const QUrl url = *AvatarInfo::avatarURL(S("span@example.com"));
  EXPECT_FALSE(failures.failedRecently(url, start));
  failures.record(url, start);
  EXPECT_TRUE(failures.failedRecently(url, start));
  // The span is open at its end: one millisecond before kRetryAfter the failure holds, at
  // kRetryAfter it has lapsed.
  EXPECT_TRUE(failures.failedRecently(url, start + AvatarFetchFailures::kRetryAfter - 1ms));
  EXPECT_FALSE(failures.failedRecently(url, start + AvatarFetchFailures::kRetryAfter));
  // Addresses differ by their URL's text only.
  EXPECT_FALSE(failures.failedRecently(*AvatarInfo::avatarURL(S("spa@example.com")), start));

  // Thousands of authors, met long ago, do not stay for the rest of the run.
  for (int i = 0; i < 5000; ++i)
    failures.record(*AvatarInfo::avatarURL(S("author%1@example.com").arg(i)), start);
  const Clock::time_point later = start + AvatarFetchFailures::kRetryAfter;
  for (int i = 0; i < 5000; ++i)
    failures.record(*AvatarInfo::avatarURL(S("newcomer%1@example.com").arg(i)), later);
  // With the one for span, 10001 failures were recorded, 5001 of them lapsed by the time of the
  // newcomers. A count below 10000 means that record() dropped some of the lapsed ones; which and
  // when is left open.
  EXPECT_LT(failures.count(), 10000);
  EXPECT_TRUE(failures.failedRecently(*AvatarInfo::avatarURL(S("newcomer4999@example.com")), later));
  failures.forget(*AvatarInfo::avatarURL(S("newcomer4999@example.com")));
  EXPECT_FALSE(failures.failedRecently(*AvatarInfo::avatarURL(S("newcomer4999@example.com")), later));
}

TEST_F(AvatarLoadTest, StoppedLoadsDoNothingMore) {
  // Stopped before it started a fetch.
  auto protocol = load(S("early@example.com"));
  // A load stopped before its start stays stopped: startLoading() then asks nothing and does not
  // even finish.
  protocol->stopLoading();
  protocol->startLoading();
  EXPECT_EQ(transport->count(), 0u);
  EXPECT_EQ(client->finishes, 0);

  // Stopped while GitHub is asked: the cancelled fetch still completes, and
  // neither falls back to Gravatar nor reaches the client or the caches.
  protocol = load(S("late@example.com"));
  protocol->startLoading();
  protocol->stopLoading();
  EXPECT_TRUE(transport->request(0).cancelled);
  // Cancelling the fake only sets a flag, so the completion can still be called; the load itself
  // has to ignore it.
  transport->answer(0, test::networkError());
  EXPECT_EQ(transport->count(), 1u);
  EXPECT_EQ(client->finishes, 0);

  protocol = load(S("later@example.com"));
  protocol->startLoading();
  protocol->stopLoading();
  transport->answer(1, test::picture(20, 20));
  EXPECT_TRUE(client->data.empty());
  EXPECT_EQ(client->finishes, 0);
  EXPECT_FALSE(cache.cachedData(protocol->url()));
  EXPECT_FALSE(AvatarImageTable::shared().image(protocol->url().toString()));
}

TEST(AvatarURLProtocolTest, CachedImageReadsTheSharedCacheOnceAndKeepsThePicture) {
  const QUrl url = *AvatarInfo::avatarURL(S("shared-cache@example.com"));
  EXPECT_FALSE(AvatarURLProtocol::cachedImage(url));
  AvatarURLCache::shared().store(url, test::pngBytes(12, 12));
  const std::optional<QImage> image = AvatarURLProtocol::cachedImage(url);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(12, 12));
  ASSERT_TRUE(QDir(AvatarURLCache::shared().folder()).removeRecursively());
  // The folder is gone, so the picture can only come from memory. The first call, before anything
  // was stored, did not make the miss stick.
  EXPECT_TRUE(AvatarURLProtocol::cachedImage(url));
  EXPECT_TRUE(AvatarURLCache::shared().folder().startsWith(test::testHome()));
}

TEST(AvatarURLProtocolTest, WithoutTransportALoadEndsWithoutData) {
  AvatarURLProtocol::registerTransport(nullptr, AvatarEndpoints());
  auto client = std::make_shared<RecordingClient>();
  // Finishing still matters without a transport: a client waiting for the end would otherwise wait
  // for good.
  AvatarURLProtocol::make(*AvatarInfo::avatarURL(S("offline@example.com")), client)->startLoading();
  EXPECT_TRUE(client->data.empty());
  EXPECT_EQ(client->finishes, 1);
}

TEST(AvatarURLProtocolTest, NetworkTransportFetchesOnlyOverHttps) {
  NetworkAvatarTransport network;
  std::optional<AvatarFetchResult> result;
  network.fetch(QUrl(S("http://avatars.example.com/u/1")), [&](const AvatarFetchResult& r) { result = r; });
  // Nothing is pumped or waited for: the refusal of plain http arrives before fetch() returns, in
  // the form of a network error, failed and without a response.
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->failed);
  EXPECT_FALSE(result->hasResponse);
}

// A transport that never answers holds a read only until its bound, and
// the load is stopped then.
TEST(AvatarURLProtocolTest, AReadWithoutAnAnswerEndsAtItsBoundAndStopsItsFetch) {
  test::FakeAvatarScope avatars;
  EXPECT_FALSE(AvatarURLLoader::readImage(*AvatarInfo::avatarURL(S("silent@example.com")),
                                          std::chrono::milliseconds(50)));
  // A single fetch: the load stopped at its bound does not move on to Gravatar.
  ASSERT_EQ(avatars.transport->count(), 1u);
  EXPECT_TRUE(avatars.transport->request(0).cancelled);
}

}  // namespace
