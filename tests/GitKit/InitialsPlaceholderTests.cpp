/*
 * Checks the images drawn from a person's initials, from deriving the initials to tinting and
 * delivering the picture. The tests put drawing operations on a shared queue and pump the main
 * thread until handlers have delivered, then compare the result with what the shared image table
 * holds under a name ending in the initials. Queue, table and generator outlive a single test, so
 * a test that counts on a first drawing uses initials that no other test here draws.
 */
#include "GitCore/git/AvatarFormatters.h"
#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarPlaceholderGenerator.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "GitKit/historyview/avatars/InitialsPlaceholder.h"
#include "GitKit/historyview/avatars/PlaceholderImageOperation.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/common/TestSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

std::shared_ptr<const AvatarInfo> initialsInfo(const std::optional<QString>& initials) {
  return std::make_shared<InitialsAvatarInfo>(false, std::nullopt, std::nullopt, initials);
}

// The number of pixels of `image` at least half opaque.
int inkedPixels(const QImage& image) {
  int count = 0;
  // Each comparison adds 0 or 1, so faint edge pixels with alpha below 128 do not count.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) >= 128;
  return count;
}

// Runs one drawing through the shared queue and blocks until its handler has the image. A timeout
// fails the test and yields a null image, which callers can test for.
QImage drawnNow(const std::optional<QString>& initials) {
  auto operation = std::make_shared<PlaceholderImageOperation>(initialsInfo(initials));
  std::optional<QImage> delivered;
  operation->setHandler(
      [&](const QImage& image, const std::shared_ptr<const AvatarInfo>&) { delivered = image; });
  PlaceholderImageQueue::shared().addPlaceholderOperation(operation);
  EXPECT_TRUE(test::pumpMainUntil([&] { return delivered.has_value(); }));
  return delivered.value_or(QImage());
}

TEST(InitialsPlaceholderTest, NamesGiveInitialsAndEveryInitialsAnImage) {
  struct Case {
    const char* name;
    std::optional<QString> fullName;
    QString initials;
  };
  // Lower-case names must give capitals. The emoji takes two UTF-16 units in a QString, so its
  // case fails if the initial is cut after one unit.
  const std::vector<Case> cases = {
      {"one name", S("Cher"), S("C")},          {"two names", S("ada lovelace"), S("AL")},
      {"non-Latin", S("Лев Толстой"), S("ЛТ")}, {"emoji", S("\U0001F600 Smile"), S("\U0001F600S")},
      {"no name", std::nullopt, QString()},
  };
  // The expected size below is measured with this font, so it has to match the one the drawing
  // uses.
  QFont font;
  font.setPointSizeF(20);
  font.setBold(true);
  const QFontMetricsF metrics(font);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString initials = AvatarFormatters::shared().initials(c.fullName);
    EXPECT_EQ(initials, c.initials);
    // With no name this passes an empty string, not nullopt, and an image is still expected.
    const QImage image = drawnNow(initials);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(InitialsPlaceholder::isTemplate(image));
    // Four is added to each dimension, then the sum is rounded up to the next half: an advance of
    // 13.3 gives 17.3, doubled 34.6, up to 35, so 17.5. Empty initials still get a width of 4.
    EXPECT_EQ(image.deviceIndependentSize(),
              QSizeF(std::ceil((metrics.horizontalAdvance(initials) + 4) * 2) / 2,
                     std::ceil((metrics.height() + 4) * 2) / 2));
    EXPECT_EQ(inkedPixels(image) > 0, !initials.isEmpty());
    const std::optional<QImage> named =
        AvatarImageTable::shared().image(S("placeholder-initials-") + initials);
    ASSERT_TRUE(named);
    // Equal cache keys mean both refer to the same image data, not to two equal drawings.
    EXPECT_EQ(named->cacheKey(), image.cacheKey());
  }
}

TEST(InitialsPlaceholderTest, TemplateTakesTheLabelColourOfTheAppearance) {
  const QImage image = drawnNow(S("PX"));
  // The most opaque pixel of the letters, after tinting.
  auto ink = [&](bool dark) {
    const QColor label = platform::ui::SystemColors::color(platform::ui::SystemColor::label, dark);
    const QImage tinted = platform::ui::Icons::tinted(QPixmap::fromImage(image), label).toImage();
    // Starts fully transparent, so any visible pixel replaces it. Blank background would otherwise
    // be judged as the ink.
    QRgb best = 0;
    for (int y = 0; y < tinted.height(); ++y)
      for (int x = 0; x < tinted.width(); ++x)
        if (qAlpha(tinted.pixel(x, y)) > qAlpha(best)) best = tinted.pixel(x, y);
    return QColor::fromRgba(best);
  };
  const QColor light = ink(false), dark = ink(true);
  EXPECT_LT(light.lightness(), 80);
  EXPECT_GT(dark.lightness(), 175);
}

TEST(InitialsPlaceholderTest, SameInitialsQueuedTwiceDrawOnce) {
  PlaceholderImageQueue& queue = PlaceholderImageQueue::shared();
  // Holds everything in the queue, so that the first operation is still pending when its duplicate
  // is added.
  queue.setMaxConcurrentOperationCount(0);
  auto first = std::make_shared<PlaceholderImageOperation>(initialsInfo(S("Q1")));
  auto second = std::make_shared<PlaceholderImageOperation>(initialsInfo(S("Q1")));
  auto other = std::make_shared<PlaceholderImageOperation>(initialsInfo(S("Q2")));
  auto none = std::make_shared<PlaceholderImageOperation>(initialsInfo(std::nullopt));
  auto none2 = std::make_shared<PlaceholderImageOperation>(initialsInfo(std::nullopt));
  std::vector<qint64> keys;
  for (const auto& operation : {first, second})
    operation->setHandler([&](const QImage& image, const std::shared_ptr<const AvatarInfo>&) {
      keys.push_back(image.cacheKey());
    });
  for (const auto& operation : {first, second, other, none, none2}) queue.addPlaceholderOperation(operation);
  EXPECT_EQ(second->dependencies(), std::vector<std::shared_ptr<platform::Operation>>{first});
  EXPECT_TRUE(other->dependencies().empty());
  // Operations without initials are not tied to each other, although both are queued.
  EXPECT_TRUE(none2->dependencies().empty());
  // Lets the held operations run; the queue is shared, so later tests need this too.
  queue.setMaxConcurrentOperationCount(platform::OperationQueue::kDefaultMaxConcurrentOperationCount);
  // Only two operations have handlers; the empty queue shows that the others have finished as
  // well.
  ASSERT_TRUE(test::pumpMainUntil([&] { return keys.size() == 2 && queue.operationCount() == 0; }));
  EXPECT_EQ(keys[0], keys[1]);
  // Without a handler the image is still made and named.
  EXPECT_TRUE(AvatarImageTable::shared().image(S("placeholder-initials-Q2")));
}

TEST(InitialsPlaceholderTest, GeneratorAnswersAtOnceAndAgainWhenDrawn) {
  struct Call {
    bool hasImage;
    bool onMain;
  };
  std::vector<Call> calls;
  auto record = [&](const std::optional<QImage>& image, const AnyAvatarInfo&) {
    calls.push_back({image.has_value(), platform::DispatchQueue::isMainThread()});
  };
  const AnyAvatarInfo fresh(initialsInfo(S("G7")));
  AvatarPlaceholderGenerator::shared().placeholderImage(fresh, record);
  // Checked before any pumping, so the first answer must come from within the call itself.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].hasImage);
  ASSERT_TRUE(test::pumpMainUntil([&] { return calls.size() == 2; }));
  EXPECT_TRUE(calls[1].hasImage);
  EXPECT_TRUE(calls[1].onMain);

  calls.clear();
  AvatarPlaceholderGenerator::shared().placeholderImage(fresh, record);
  // The image now exists, so the immediate answer already carries it.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].hasImage);

  calls.clear();
  AvatarPlaceholderGenerator::shared().placeholderImage(AnyAvatarInfo(initialsInfo(std::nullopt)), record);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].hasImage);
  // Gives a late second answer the chance to arrive before the count is checked again.
  EXPECT_TRUE(test::pumpMainUntilPoolIdle());
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
