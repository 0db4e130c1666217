/*
 * Covers small helpers: an observable value, a stack over an iterator, a publisher that holds its
 * object weakly, feature toggles, path text and character sets. Subscribers run during the call
 * that changes the value or posts the notification, so results are checked straight afterwards
 * without waiting. The subscription objects stay in scope for as long as deliveries are expected.
 * Path and character rules are mostly given as tables of input and expected result.
 */
#include "Utilities/CharacterSets.h"
#include "Utilities/DidSet.h"
#include "Utilities/Feature.h"
#include "Utilities/PathText.h"
#include "Utilities/Stack.h"
#include "Utilities/WeakPublisher.h"
#include "platform/UserDefaults.h"

#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::Subscription;
using namespace vantry;

TEST(DidSet, SendsTheInitialValueAndEveryAssignment) {
  DidSet<int> value(1);
  std::vector<int> seen;
  // Subscribing delivers the current value at once, which accounts for the leading 1 in what was
  // seen.
  Subscription s = value.projectedValue().subscribe([&](const int& v) { seen.push_back(v); });
  value.assign(2);
  // Assigning an equal value is still sent; there is no filter for duplicates.
  value.assign(2);
  // An in-place change is sent once, after the function has run: 2 becomes 20.
  value.modify([](int& v) { v *= 10; });
  EXPECT_EQ(value.wrappedValue(), 20);
  EXPECT_EQ(value.projectedValue().value(), 20);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 20}));

  std::vector<int> late;
  // A late subscriber gets the latest value only, not the history.
  Subscription s2 = value.projectedValue().subscribe([&](const int& v) { late.push_back(v); });
  EXPECT_EQ(late, (std::vector<int>{20}));
}

// The initial elements come out from first to last, and a pushed one waits behind them: 1, 2, then
// 9. Once empty, both peek and pop give no value.
TEST(Stack, PeeksPopsAndPushesInOrder) {
  Stack<int> stack(std::vector<int>{1, 2});
  stack.push(9);
  EXPECT_EQ(stack.peek(), 1);
  EXPECT_EQ(stack.peek(), 1);
  EXPECT_EQ(stack.pop(), 1);
  EXPECT_EQ(stack.pop(), 2);
  EXPECT_EQ(stack.peek(), 9);  // pushed ones are left in place by peek
  EXPECT_EQ(stack.pop(), 9);
  EXPECT_EQ(stack.pop(), std::nullopt);
  EXPECT_EQ(stack.peek(), std::nullopt);

  Stack<QString> empty;
  EXPECT_EQ(empty.pop(), std::nullopt);
  empty.push(QStringLiteral("x"));
  EXPECT_EQ(empty.pop(), QStringLiteral("x"));
}

TEST(Stack, CopiesShareTheIteratorButNotWhatTheyPeeked) {
  int next = 0;
  // The lambda yields 0, 1 and 2, then ends. Peeking takes 0 from it and keeps it in the stack, so
  // the copy made next holds its own 0, while 1 and 2 go to whichever stack asks first.
  Stack<int> original([&]() -> std::optional<int> {
    if (next == 3) return std::nullopt;
    return next++;
  });
  EXPECT_EQ(original.peek(), 0);
  Stack<int> copy = original;
  EXPECT_EQ(copy.pop(), 0);  // the copy took the peeked element with it
  EXPECT_EQ(copy.pop(), 1);
  EXPECT_EQ(original.pop(), 0);
  EXPECT_EQ(original.pop(), 2);  // 1 went to the copy through the shared iterator
  EXPECT_EQ(original.pop(), std::nullopt);
}

TEST(WeakPublisher, FiltersOnTheVeryObjectAndDropsIt) {
  const QString name = QStringLiteral("com.quendar.test.weak");
  auto& center = NotificationCenter::defaultCenter();
  auto observed = std::make_shared<int>(1);
  auto other = std::make_shared<int>(2);
  std::vector<Notification> fromObject, fromAny;
  // The first subscription accepts posts for the one object, the second accepts the name with
  // whatever object.
  Subscription s1 =
      weakPublisher(name, observed).subscribe([&](const Notification& n) { fromObject.push_back(n); });
  Subscription s2 = weakPublisher(name).subscribe([&](const Notification& n) { fromAny.push_back(n); });
  // Taken after both subscriptions exist, to be compared once notifications have been stored.
  const long useCount = observed.use_count();

  center.post(name, observed, {{QStringLiteral("k"), 1}});
  center.post(name, other);
  center.post(name);  // no object while the observed one lives: dropped
  center.post(QStringLiteral("com.quendar.test.weak-other"), observed);
  // Of the four posts only the first passes the object filter. The unfiltered subscription gets
  // three, as the fourth has another name.
  ASSERT_EQ(fromObject.size(), 1u);
  EXPECT_EQ(fromObject[0].name, name);
  // The object is removed before delivery while the user info stays, so a stored notification
  // keeps nothing alive.
  EXPECT_EQ(fromObject[0].object, nullptr);
  EXPECT_EQ(fromObject[0].userInfo.value(QStringLiteral("k")).toInt(), 1);
  EXPECT_EQ(fromAny.size(), 3u);
  for (const auto& n : fromAny) EXPECT_EQ(n.object, nullptr);
  EXPECT_EQ(observed.use_count(), useCount);

  // Once the observed object is gone only object-less notifications pass,
  // and a new object at the same address is not taken for it.
  const void* address = observed.get();
  observed.reset();
  center.post(name);
  EXPECT_EQ(fromObject.size(), 2u);
  std::shared_ptr<int> newcomer;
  // Tries up to 64 allocations for one at the old address. The expectation below holds whichever
  // address the last try gets.
  for (int i = 0; i < 64 && (!newcomer || newcomer.get() != address); ++i)
    newcomer = std::make_shared<int>(3);
  center.post(name, newcomer);
  center.post(name, other);
  EXPECT_EQ(fromObject.size(), 2u);
}

// Delivery does not hop to the subscriber's thread, so a subscriber must cope with being called on
// the poster's. The join comes before the variable is read, which makes a lock unnecessary.
TEST(WeakPublisher, PassesOnThePostingThread) {
  const QString name = QStringLiteral("com.quendar.test.weak-thread");
  auto observed = std::make_shared<int>(1);
  Qt::HANDLE thread = nullptr;
  Subscription s = weakPublisher(name, observed).subscribe([&](const Notification&) {
    thread = QThread::currentThreadId();
  });
  std::thread([&] { NotificationCenter::defaultCenter().post(name, observed); }).join();
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread, QThread::currentThreadId());
}

TEST(Feature, ReadsItsToggleFromTheUserDefaults) {
  auto& defaults = platform::UserDefaults::standard();
  // Starts from a missing key, which reads as off. The key is removed again further down so that
  // the toggle does not stay on for other tests.
  defaults.remove(QStringLiteral("featureToggle.gpg"));
  EXPECT_FALSE(Feature(Feature::gpg).isOn());
  defaults.setValue(QStringLiteral("featureToggle.gpg"), true);
  EXPECT_TRUE(Feature(Feature::gpg).isOn());
  defaults.remove(QStringLiteral("featureToggle.search"));
  EXPECT_FALSE(Feature(Feature::search).isOn());
  defaults.remove(QStringLiteral("featureToggle.gpg"));

  EXPECT_EQ(Feature::fromRawValue(QStringLiteral("search")), Feature(Feature::search));
  EXPECT_EQ(Feature::fromRawValue(QStringLiteral("gpg")), Feature(Feature::gpg));
  // Raw values match by exact case.
  EXPECT_EQ(Feature::fromRawValue(QStringLiteral("GPG")), std::nullopt);
  EXPECT_EQ(Feature(Feature::search).rawValue(), QStringLiteral("search"));
}

TEST(PathText, RelativePaths) {
  struct Case {
    const char* path;
    const char* base;
    std::optional<const char*> expected;
  };
  // A path that does not begin with the base's characters has no result. One that does, but has no
  // slash at the boundary, comes back unchanged: "/a/bc" against "/a/b", and also "/a/b" against
  // itself. With the slash there, the rest is returned, which for "/a/b/" is empty.
  const std::vector<Case> cases{
      {"/a/b/c", "/a/b", "c"},    {"/a/b/c", "/a/b/", "c"},     {"/a/b", "/a/b", "/a/b"},
      {"/a/bc", "/a/b", "/a/bc"}, {"/x", "/a", std::nullopt},   {"/a/b/", "/a/b", ""},
      {"a/b/c/d", "a/b", "c/d"},  {"/a", "/a/b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " relative to " + c.base);
    const auto result = pathRelativeTo(QString::fromUtf8(c.path), QString::fromUtf8(c.base));
    // An empty remainder and no result are different answers, hence the optional.
    if (c.expected) {
      EXPECT_EQ(result, QString::fromUtf8(*c.expected));
    } else {
      EXPECT_EQ(result, std::nullopt);
    }
  }
}

TEST(PathText, AddSubpathJoinsWithOneSlash) {
  struct Case {
    const char* path;
    const char* subpath;
    const char* expected;
  };
  // At most one slash is dropped at the joint from each side: "a/" and "/b" give "a/b", but "a//"
  // keeps one of its own and gives "a//b". An empty part does not suppress the slash, so "" and
  // "b" give "/b".
  const std::vector<Case> cases{
      {"a", "b", "a/b"},    {"a/", "/b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
      {"a//", "b", "a//b"}, {"", "b", "/b"},     {"a", "", "a/"},    {"/r/é", "ü/x", "/r/é/ü/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " + " + c.subpath);
    EXPECT_EQ(addSubpath(QString::fromUtf8(c.path), QString::fromUtf8(c.subpath)),
              QString::fromUtf8(c.expected));
  }
}

TEST(PathText, AncestorPaths) {
  struct Case {
    const char* url;
    const char* other;
    bool expected;
  };
  // Whole components are compared, so "/a/b" is no ancestor of "/a/bc", and a URL counts as its
  // own ancestor. An escaped slash belongs to a name: "b%2Fc" is one component, not "c" inside
  // "b".
  const std::vector<Case> cases{
      {"file:///a/b", "file:///a/b/c", true},    {"file:///a/b", "file:///a/bc", false},
      {"file:///a/b", "file:///a/b", true},      {"file:///a/b/", "file:///a/b/c", true},
      {"file:///a/b/c", "file:///a/b", false},   {"file:///a/b%20c", "file:///a/b%20c/d", true},
      {"file:///a/b", "file:///a/b%2Fc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " over " + c.other);
    EXPECT_EQ(hasAncestorPath(QUrl(QString::fromUtf8(c.url)), QUrl(QString::fromUtf8(c.other))), c.expected);
  }
}

TEST(CharacterSets, HexadecimalAndTypeThrough) {
  const auto& hex = CharacterSet::hexadecimal();
  EXPECT_TRUE(hex.containsAll(QStringLiteral("0123456789abcdefABCDEF0123456789abcdefAB")));
  // U+0660 is a digit in Unicode but not a hexadecimal one here. The code point is printed as a
  // number, since some of these have no visible form.
  for (const char32_t c : {U' ', U'g', U'G', U'x', U'\u0660'}) EXPECT_FALSE(hex.contains(c)) << uint32_t(c);

  const auto& typeThrough = CharacterSet::typeThrough();
  // Letters, digits and punctuation of other scripts belong to the set, and so does a combining
  // accent; spaces, control characters and symbols such as + and $ do not.
  EXPECT_TRUE(typeThrough.containsAll(QStringLiteral("aZ09.,;!?-_()\u00e9\u0301\u4e2d")));
  EXPECT_TRUE(typeThrough.contains(U'\U0001D400'));  // a letter outside the BMP
  for (const char32_t c : {U' ', U'\t', U'+', U'$', U'\n'})
    EXPECT_FALSE(typeThrough.contains(c)) << uint32_t(c);
  // Half a surrogate pair is no character, so it must fail the check rather than be skipped.
  EXPECT_FALSE(typeThrough.containsAll(QString(QChar(0xD800))));  // a lone surrogate
}
