/*
 * Checks what AvatarView shows while a picture is missing, on its way or there: initials, a symbol
 * or the picture. A view whose picture is already in the image table shows it at once; otherwise a
 * load starts on the thread pool and its end comes back through the main queue, so tests pump
 * until the pool is idle or the content changes. The table is shared by the process, so addresses
 * differ from test to test.
 */
#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "tests/GitKit/AvatarFakeTransport.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

std::shared_ptr<const AvatarInfo> person(const std::optional<QString>& email,
                                         const std::optional<QString>& initials,
                                         const std::optional<QString>& tooltip = std::nullopt) {
  return std::make_shared<InitialsAvatarInfo>(tooltip.has_value(), tooltip, email, initials);
}

class AvatarViewTest : public ::testing::Test {
 protected:
  void SetUp() override { AvatarURLProtocol::registerTransport(transport, AvatarEndpoints()); }
  void TearDown() override {
    // Loads start on the pool: none may still be starting.
    EXPECT_TRUE(test::pumpMainUntilPoolIdle());
    AvatarURLProtocol::registerTransport(nullptr, AvatarEndpoints());
    test::FakeAvatarTransport::dropAllPending();
  }

  std::shared_ptr<test::FakeAvatarTransport> transport = std::make_shared<test::FakeAvatarTransport>();
};

TEST_F(AvatarViewTest, WithoutAddressShowsInitialsOrTheSymbolAtOnce) {
  struct Case {
    const char* name;
    std::optional<QString> initials, tooltip;
    AvatarView::Content content;
  };
  const std::vector<Case> cases = {
      {"initials", S("AB"), S("Ada B"), AvatarView::Content::initials},
      {"long initials", S("ABCDEFGH"), std::nullopt, AvatarView::Content::initials},
      {"nothing", std::nullopt, std::nullopt, AvatarView::Content::symbol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AvatarView view(person(std::nullopt, c.initials, c.tooltip));
    EXPECT_EQ(view.content(), c.content);
    EXPECT_EQ(view.toolTip(), c.tooltip.value_or(QString()));
    EXPECT_EQ(view.size(), QSize(32, 32));
    // Grabbing paints the view, so the drawing of each content runs too, with eight letters among
    // them.
    EXPECT_FALSE(view.grab().isNull());
  }
  EXPECT_EQ(transport->count(), 0u);
}

TEST_F(AvatarViewTest, LoadsThePictureAndLaterViewsShowItAtOnce) {
  const auto info = person(S("loaded@example.com"), S("LO"));
  {
    AvatarView view(info);
    EXPECT_EQ(view.content(), AvatarView::Content::initials);
    ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() == 1; }));
    transport->answer(0, test::picture(40, 40));
    ASSERT_TRUE(test::pumpMainUntil([&] { return view.content() == AvatarView::Content::picture; }));
  }
  AvatarView second(info);
  // No pumping: the constructor itself has to find the picture.
  EXPECT_EQ(second.content(), AvatarView::Content::picture);
  EXPECT_EQ(transport->count(), 1u);
}

TEST_F(AvatarViewTest, FailedLoadKeepsTheInitials) {
  AvatarView view(person(S("failing@example.com"), S("FL")));
  ASSERT_TRUE(test::pumpMainUntil([&] { return transport->count() == 1; }));
  transport->answer(0, test::page("<html>"));
  transport->answer(1, test::page("404"));
  // The end of the load reaches the view through the main queue, before a
  // marker posted after it.
  bool marker = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { marker = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(test::pumpMainUntil([&] { return marker; }));
  EXPECT_EQ(view.content(), AvatarView::Content::initials);
}

// A load starts on the pool: one stopped before it got there asks nothing,
// one stopped later has its fetch cancelled.
TEST_F(AvatarViewTest, PicturesOfAnEarlierPersonAreDropped) {
  AvatarView view(person(S("earlier@example.com"), S("EA")));
  view.setInfo(person(S("current@example.com"), S("CU")));
  // Once the pool is idle, each load has either made its fetch or ended without one, so the
  // requests can be gone through.
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  ASSERT_GE(transport->count(), 1u);
  for (size_t i = 0; i < transport->count(); ++i) {
    // The loads run on pool threads, so their fetches may come in either order and the earlier one
    // may be missing. The address in the GitHub URL tells whose each is.
    const bool earlier = transport->request(i).url.toString().contains(QStringLiteral("earlier"));
    EXPECT_EQ(transport->request(i).cancelled, earlier);
    // The cancelled fetch is answered as well, with a usable picture in green: if it got through,
    // the pixel or the table below would show it.
    transport->answer(i, test::picture(30, 30, earlier ? Qt::green : Qt::blue));
  }
  ASSERT_TRUE(test::pumpMainUntil([&] { return view.content() == AvatarView::Content::picture; }));
  EXPECT_EQ(view.picture().pixelColor(15, 15), QColor(Qt::blue));
  EXPECT_FALSE(AvatarImageTable::shared().image(AvatarInfo::avatarURL(S("earlier@example.com"))->toString()));
}

TEST_F(AvatarViewTest, AViewThatIsGoneStopsItsLoad) {
  auto view = std::make_unique<AvatarView>(person(S("gone@example.com"), S("GO")));
  view.reset();
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  // Zero or one, depending on whether the load was stopped before it reached the transport; both
  // are right.
  ASSERT_LE(transport->count(), 1u);
  if (transport->count() == 1) {
    EXPECT_TRUE(transport->request(0).cancelled);
    // The view no longer exists, so this completion must end in the load without reaching it or
    // the table.
    transport->answer(0, test::picture(30, 30));
  }
  EXPECT_LE(transport->count(), 1u);
  EXPECT_FALSE(AvatarImageTable::shared().image(AvatarInfo::avatarURL(S("gone@example.com"))->toString()));
}

TEST_F(AvatarViewTest, WidePicturesAreLetterboxed) {
  const auto info = person(S("wide@example.com"), S("WI"));
  AvatarImageTable::shared().setImage(info->avatarURL()->toString(),
                                      QImage::fromData(test::pngBytes(64, 32)));
  AvatarView view(info);
  ASSERT_EQ(view.content(), AvatarView::Content::picture);
  QPalette palette = view.palette();
  palette.setColor(QPalette::Window, Qt::white);
  view.setPalette(palette);
  view.setAutoFillBackground(true);
  const QImage shot = view.grab().toImage();
  // A 64 by 32 picture fitted into 32 by 32 becomes 32 by 16, with 8 rows free above and below.
  // Row 16 lies in the picture; row 3 lies in the upper band and shows the white window.
  EXPECT_EQ(shot.pixelColor(16, 16), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(16, 3), QColor(Qt::white));
}

// Author after author, the table keeps the pictures used last within its
// bound; one looked up stays, a replaced one takes no further room.
TEST(AvatarImageTableTest, KeepsTheImagesUsedLastWithinItsBound) {
  AvatarImageTable table(3);
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  for (int i = 0; i < 8; ++i) {
    table.setImage(S("author%1").arg(i), image);
    EXPECT_LE(table.count(), 3);
    // Looking author0 up makes it the most recent, so the next image pushes out another: author3
    // pushes out author1, and after author7 the table holds author6, author7 and author0.
    EXPECT_TRUE(table.image(S("author0"))) << "looked up after each, so never the least recent";
  }
  EXPECT_EQ(table.count(), 3);
  EXPECT_TRUE(table.image(S("author7")) && table.image(S("author6")));
  EXPECT_FALSE(table.image(S("author5")));

  // Replacing an image must not count as a fourth, or one of the other two would go.
  table.setImage(S("author7"), image);
  EXPECT_EQ(table.count(), 3);
  EXPECT_TRUE(table.image(S("author0")) && table.image(S("author6")));
  // A null image removes the entry, so the count falls to 2.
  table.setImage(S("author6"), QImage());
  EXPECT_FALSE(table.image(S("author6")));
  EXPECT_EQ(table.count(), 2);
}

}  // namespace
