/*
 * Drives AvatarImageView, and the shared loader behind it, with a fake transport in place of the
 * network. A test gives the view a person, pumps the main loop until the expected fetch is
 * recorded, answers it, and pumps again until the view shows a picture or its initials. The
 * loader's queue, the placeholder queue and the image table are shared by the whole process, so
 * tests use different addresses, and the fixture waits for both queues before it takes its
 * transport away.
 */
#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarImageView.h"
#include "GitKit/historyview/avatars/AvatarLoadOperation.h"
#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/GitKit/AvatarFakeTransport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPixmap>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

std::shared_ptr<const AvatarInfo> person(const std::optional<QString>& email, const QString& initials,
                                         const std::optional<QString>& tooltip = std::nullopt) {
  return std::make_shared<InitialsAvatarInfo>(tooltip.has_value(), tooltip, email, initials);
}

class AvatarImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { AvatarURLProtocol::registerTransport(transport, AvatarEndpoints()); }
  void TearDown() override {
    // Runs first, as a load still queued could go on into the next test. It is an EXPECT so that
    // the steps below run even when the wait fails.
    EXPECT_TRUE(idle());
    AvatarURLProtocol::registerTransport(nullptr, AvatarEndpoints());
    test::FakeAvatarTransport::dropAllPending();
  }

  // Placeholders draw with the application's fonts, so none may still be
  // drawing when the test's application goes.
  bool idle() {
    return test::pumpMainUntil([] {
      return AvatarURLLoader::shared().queue().operationCount() == 0 &&
             PlaceholderImageQueue::shared().operationCount() == 0;
    });
  }
  bool showsPicture() { return !view.image().isNull() && !view.showsTemplate(); }
  bool showsInitials() {
    return test::pumpMainUntil([&] { return view.showsTemplate(); });
  }
  // Answers the fetches in turn as they are asked for.
  void answer(const std::vector<AvatarFetchResult>& answers, size_t first = 0) {
    for (size_t i = 0; i < answers.size(); ++i) {
      // The second service is asked only after the first has been answered, so each index has to
      // be waited for. A failed ASSERT leaves this helper only; the test itself goes on.
      ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() > first + i; }));
      transport->answer(first + i, answers[i]);
    }
  }

  std::shared_ptr<test::FakeAvatarTransport> transport = std::make_shared<test::FakeAvatarTransport>();
  AvatarImageView view;
};

TEST_F(AvatarImageViewTest, ShowsInitialsUntilAUsablePictureArrives) {
  struct Case {
    const char* name;
    const char* email;
    std::vector<AvatarFetchResult> answers;
    bool picture;
  };
  // An ordinary address has two services to ask, so a failure takes two answers; a no-reply
  // address has one. The last two cases fix the limit on height for a no-reply picture: 96 pixels
  // is shown, 97 is refused.
  const std::vector<Case> cases = {
      {"GitHub picture", "pic@example.com", {test::picture(96, 96)}, true},
      {"not an image anywhere", "page@example.com", {test::page("<html>"), test::page("404")}, false},
      {"network failures", "down@example.com", {test::networkError(), test::networkError()}, false},
      {"no-reply picture of 97 refused", "1+tall@users.noreply.github.com", {test::picture(97, 97)}, false},
      {"no-reply picture of 96 shown", "2+fits@users.noreply.github.com", {test::picture(96, 96)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport = std::make_shared<test::FakeAvatarTransport>();
    AvatarURLProtocol::registerTransport(transport, AvatarEndpoints());
    view.setInfo(person(S(c.email), S("IV"), S("tip")));
    EXPECT_EQ(view.toolTipText(), S("tip"));
    QHelpEvent help(QEvent::ToolTip, view.rect().center(), view.mapToGlobal(view.rect().center()));
    QApplication::sendEvent(&view, &help);
    EXPECT_EQ(QToolTip::text(), S("tip"));
    QToolTip::hideText();
    EXPECT_TRUE(showsInitials());
    answer(c.answers);
    if (c.picture) {
      EXPECT_TRUE(test::pumpMainUntil([&] { return showsPicture(); }));
      EXPECT_EQ(view.image().height(), 96);
    } else {
      // The initials were already showing before the answers, so only after the load has ended
      // does seeing them prove that nothing replaced them.
      EXPECT_TRUE(idle());
      EXPECT_TRUE(view.showsTemplate());
    }
    EXPECT_TRUE(idle());
  }
}

TEST_F(AvatarImageViewTest, CachedPictureShowsAtOnce) {
  const auto info = person(S("known@example.com"), S("KN"));
  QImage picture(40, 40, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  AvatarImageTable::shared().setImage(info->avatarURL()->toString(), picture);
  // The table holds the picture under the text of the avatar URL, so setInfo() finds it. There is
  // no pumping before the checks: the image has to be there when the call returns.
  view.setInfo(info);
  EXPECT_EQ(view.image(), picture);
  EXPECT_EQ(transport->count(), 0u);
}

TEST_F(AvatarImageViewTest, LatePicturesOfSomeoneElseAreDropped) {
  view.setInfo(person(S("first@example.com"), S("FA")));
  ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() == 1; }));
  // The row is reused for another person before the first picture arrives.
  view.setInfo(person(S("second@example.com"), S("SB")));
  ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() == 2; }));
  transport->answer(0, test::picture(50, 50, Qt::green));
  // Fetches 1 and 2 are the second person's two services; both fail, which leaves the initials as
  // the right outcome.
  answer({test::networkError(), test::networkError()}, 1);
  ASSERT_TRUE(idle());
  EXPECT_TRUE(showsInitials());
  EXPECT_EQ(view.image().text(S("template")), S("1"));
  // Copies of a QImage that share their data have the same cache key, so this shows that the view
  // has the placeholder of SB and not that of FA.
  EXPECT_EQ(AvatarImageTable::shared().image(S("placeholder-initials-SB"))->cacheKey(),
            view.image().cacheKey());
}

TEST_F(AvatarImageViewTest, SameAddressKeepsTheImageAndNoneShowsTheGenericPerson) {
  view.setInfo(person(S("same@example.com"), S("SA"), S("before")));
  answer({test::picture(30, 30)});
  ASSERT_TRUE(test::pumpMainUntil([&] { return showsPicture(); }));
  const QImage shown = view.image();
  // A new info object with the same address and another tooltip: the picture must stay without a
  // gap, hence no pumping before the checks, while the tooltip changes.
  view.setInfo(person(S("same@example.com"), S("SA"), S("after")));
  EXPECT_TRUE(showsPicture());
  EXPECT_EQ(view.image(), shown);
  EXPECT_EQ(view.toolTipText(), S("after"));

  view.setInfo(nullptr);
  EXPECT_TRUE(view.image().isNull());
  EXPECT_EQ(view.toolTipText(), QString());

  // People without an address share the absent URL; their initials differ.
  view.setInfo(person(std::nullopt, S("NA")));
  ASSERT_TRUE(showsInitials());
  view.setInfo(person(std::nullopt, S("NB")));
  // showsInitials() would pass at once here, since the initials of NA are a template too.
  // Comparing cache keys waits for the image of NB itself.
  ASSERT_TRUE(test::pumpMainUntil([&] {
    const std::optional<QImage> placeholder = AvatarImageTable::shared().image(S("placeholder-initials-NB"));
    return placeholder && view.image().cacheKey() == placeholder->cacheKey();
  }));
}

TEST_F(AvatarImageViewTest, ReadsOfOnePersonWaitForTheFirst) {
  platform::OperationQueue& queue = AvatarURLLoader::shared().queue();
  // With no operation allowed to run, the three reads stay in the queue and their dependencies can
  // be looked at.
  queue.setMaxConcurrentOperationCount(0);
  const AnyAvatarInfo info(person(S("queued@example.com"), S("QU")));
  std::vector<std::optional<QImage>> results;
  std::mutex mutex;
  for (int i = 0; i < 3; ++i)
    AvatarURLLoader::shared().loadImage(info, [&](const std::optional<QImage>& image, const AnyAvatarInfo&) {
      std::lock_guard lock(mutex);
      results.push_back(image);
    });
  const auto operations = queue.operations();
  ASSERT_EQ(operations.size(), 3u);
  EXPECT_TRUE(operations[0]->dependencies().empty());
  EXPECT_EQ(operations[1]->dependencies(), std::vector{operations[0]});
  EXPECT_EQ(operations[2]->dependencies(), std::vector{operations[0]});
  // The queue is shared, so the default has to come back: the answer below and the later tests
  // need operations to run.
  queue.setMaxConcurrentOperationCount(platform::OperationQueue::kDefaultMaxConcurrentOperationCount);
  answer({test::picture(20, 20)});
  ASSERT_TRUE(idle());
  // The later reads found the first one's picture in the caches.
  EXPECT_EQ(transport->count(), 1u);
  ASSERT_EQ(results.size(), 3u);
  for (const auto& result : results) EXPECT_TRUE(result);
}

// A history shows a person in many rows and draws them again and again: a
// failed fetch is asked once for the address, whether the other rows came
// while it was in flight or after it ended.
TEST_F(AvatarImageViewTest, APersonWithoutAPictureIsAskedOnceForAllTheirRowsAndRedraws) {
  const auto info = person(S("offline@example.com"), S("OF"));
  std::vector<std::unique_ptr<AvatarImageView>> rows;
  const auto addRow = [&] {
    rows.push_back(std::make_unique<AvatarImageView>());
    rows.back()->setInfo(info);
  };
  view.setInfo(info);
  ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() == 1; }));
  addRow();
  addRow();
  // The two answers are one load's GitHub and Gravatar fetches. With three rows asking, the count
  // still ends at 2, not 6.
  answer({test::networkError(), test::networkError()});
  ASSERT_TRUE(idle());
  EXPECT_EQ(transport->count(), 2u);

  addRow();
  view.setInfo(info);
  view.repaint();
  for (const auto& row : rows) row->setInfo(info);
  // Nothing is even queued for them.
  EXPECT_EQ(AvatarURLLoader::shared().queue().operationCount(), 0);
  bool answered = false;
  AvatarURLLoader::shared().loadImage(AnyAvatarInfo(info),
                                      [&](const std::optional<QImage>& image, const AnyAvatarInfo&) {
                                        EXPECT_FALSE(image);
                                        answered = true;
                                      });
  // Checked without pumping: for an address that failed recently, loadImage() calls back before it
  // returns.
  EXPECT_TRUE(answered);
  ASSERT_TRUE(idle());
  EXPECT_EQ(transport->count(), 2u);
  EXPECT_TRUE(showsInitials());
  for (const auto& row : rows) EXPECT_TRUE(test::pumpMainUntil([&] { return row->showsTemplate(); }));

  // Someone else is still asked, and gets their picture.
  view.setInfo(person(S("online@example.com"), S("ON")));
  answer({test::picture(20, 20)}, 2);
  EXPECT_TRUE(test::pumpMainUntil([&] { return showsPicture(); }));
}

TEST_F(AvatarImageViewTest, InitialsTakeTheLabelColourInLightAndDark) {
  view.resize(32, 32);
  view.setInfo(person(std::nullopt, S("WM")));
  ASSERT_TRUE(showsInitials());
  auto ink = [&](bool dark) {
    QPalette palette = platform::ui::Appearance::palette(dark);
    palette.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
    view.setPalette(palette);
    view.setAutoFillBackground(true);
    const QImage shot = view.grab().toImage();
    // The pixel farthest from the background is a letter's.
    QColor farthest = palette.color(QPalette::Window);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor pixel = shot.pixelColor(x, y);
        // Edge pixels of a letter blend ink and background, so the farthest one comes closest to
        // the ink. On white (255), a pixel of 60 is 195 away and beats one of 200, which is 55
        // away.
        if (std::abs(pixel.lightness() - palette.color(QPalette::Window).lightness()) >
            std::abs(farthest.lightness() - palette.color(QPalette::Window).lightness()))
          farthest = pixel;
      }
    return farthest;
  };
  // If no letter were drawn, ink() would return the background, 255 in light and 0 in dark, and
  // both checks would fail.
  EXPECT_LT(ink(false).lightness(), 80);
  EXPECT_GT(ink(true).lightness(), 175);
}

}  // namespace
