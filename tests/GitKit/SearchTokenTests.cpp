/*
 * Checks the tokens that a search field shows for files and references: their texts and icons, the
 * identity that decides whether two of them are the same, and the size and colours of the chip
 * drawn for them. The fixture commits one file to a real repository, which gives the icon lookup a
 * file on disk and the tags a commit to point at. A token carries only content, while the cell
 * measures, lays out and paints whichever token it is given, and is told the emphasis and the
 * appearance on each draw.
 */
#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tag.h"
#include "GitKit/search/AttachmentCell.h"
#include "GitKit/search/FileAttachment.h"
#include "GitKit/search/FileIcons.h"
#include "GitKit/search/ReferenceAttachment.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitCore/GitFixture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;
using platform::ui::SystemColor;
using platform::ui::SystemColors;
using vantry::test::GitRepo;

namespace {

class SearchTokenTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The commit has to exist before HEAD is looked up below, as a repository without commits has
    // none to give.
    repo.commitFile(QStringLiteral("src/app/main.c"), QStringLiteral("int main;"), QStringLiteral("Start"));
    repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
    head = repository->commit(QStringLiteral("HEAD"));
  }

  QUrl fileURL(const QString& relativePath) const { return QUrl::fromLocalFile(repo.filePath(relativePath)); }

  GitRepo repo;
  std::shared_ptr<Repository> repository;
  // Empty if HEAD names no commit, so the tests that dereference it assert it first.
  std::optional<Commit> head;
};

TEST_F(SearchTokenTests, AFileTokenShowsItsNameAndKeepsItsPath) {
  const auto token =
      FileAttachment::make(fileURL(QStringLiteral("src/app/main.c")), QStringLiteral("src/app/main.c"));
  EXPECT_EQ(token->label(), QStringLiteral("main.c"));
  // The chip shows just the last path component, so the tooltip is where the folder can still be
  // read.
  EXPECT_EQ(token->tooltip(), QStringLiteral("src/app/main.c"));
  EXPECT_EQ(token->relativePath(), QStringLiteral("src/app/main.c"));
  EXPECT_FALSE(token->icon().isNull());
  EXPECT_FALSE(token->iconIsSymbol());
}

TEST_F(SearchTokenTests, IconsComeFromTheFileThenItsExtensionThenGenericData) {
  struct Case {
    const char* name;
    QString relativePath;
    QString icon;
  };
  // Only src/app/main.c was written to disk; the other three paths have nothing but their names to
  // go by. "old.md" still has a known extension, while "zzqq" and a name without a dot lead to the
  // fallback.
  const std::vector<Case> cases = {
      {"existing file, by contents", QStringLiteral("src/app/main.c"), QStringLiteral("text-x-csrc")},
      {"deleted, by extension", QStringLiteral("docs/old.md"), QStringLiteral("text-markdown")},
      {"deleted, unknown extension", QStringLiteral("notes.zzqq"),
       QStringLiteral("application-octet-stream")},
      {"deleted, no extension", QStringLiteral("LICENCE-OLD"), QStringLiteral("application-octet-stream")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileIcons::iconName(repo.filePath(c.relativePath), FileIcons::Fallback::data), c.icon);
  }
  // File lists fall back to a generic item instead.
  EXPECT_EQ(
      FileIcons::iconName(repo.filePath(QStringLiteral("LICENCE-OLD")), FileIcons::Fallback::genericItem),
      QStringLiteral("unknown"));
}

TEST_F(SearchTokenTests, ReferenceTokensAreNamedAfterTheirReference) {
  ASSERT_TRUE(head);
  // The label keeps the remote's name, so origin/main can be told from a local main.
  const auto remote = ReferenceAttachment::make(Branch(repository, QStringLiteral("origin/main"), true));
  EXPECT_EQ(remote->label(), QStringLiteral("origin/main"));
  EXPECT_FALSE(remote->tooltip());
  EXPECT_TRUE(remote->iconIsSymbol());
  const auto tag = ReferenceAttachment::make(Tag::lightweight(QStringLiteral("v1.0"), *head));
  EXPECT_EQ(tag->label(), QStringLiteral("v1.0"));
  EXPECT_FALSE(tag->icon().isNull());
}

TEST_F(SearchTokenTests, TokensAreTheSameByURLOrByReference) {
  ASSERT_TRUE(head);
  const QUrl url = fileURL(QStringLiteral("src/app/main.c"));
  // The tag, the branches and one of the URLs below are all called "main", so comparing names
  // without the kind of token would make the mixed cases equal.
  const Tag tag = Tag::lightweight(QStringLiteral("main"), *head);
  struct Case {
    const char* name;
    std::shared_ptr<const Attachment> a, b;
    bool same;
  };
  // The path shown for a file does not count, only its URL. For a branch neither the remote flag
  // nor the repository counts: one with a repository equals one made with a null repository and
  // the other flag.
  const std::vector<Case> cases = {
      {"one URL, two paths shown", FileAttachment::make(url, QStringLiteral("src/app/main.c")),
       FileAttachment::make(url, QStringLiteral("main.c")), true},
      {"two URLs", FileAttachment::make(url, QStringLiteral("a")),
       FileAttachment::make(fileURL(QStringLiteral("b")), QStringLiteral("b")), false},
      {"branch name decides, not the remote flag",
       ReferenceAttachment::make(Branch(repository, QStringLiteral("main"), false)),
       ReferenceAttachment::make(Branch(nullptr, QStringLiteral("main"), true)), true},
      {"a branch is never a tag",
       ReferenceAttachment::make(Branch(repository, QStringLiteral("main"), false)),
       ReferenceAttachment::make(tag), false},
      {"equal tags", ReferenceAttachment::make(tag), ReferenceAttachment::make(tag), true},
      {"file and reference", FileAttachment::make(QUrl(QStringLiteral("main")), QStringLiteral("main")),
       ReferenceAttachment::make(Branch(repository, QStringLiteral("main"), false)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a->hashableToken() == c.b->hashableToken(), c.same);
    const AttachmentIdentity a = c.a->hashableToken();
    // Equal references must have equal hashes, or a hash lookup would miss a token that compares
    // equal. File tokens hold another alternative of the variant and skip this check; get_if takes
    // an address, which is why the identity is kept in a local variable.
    if (const auto* reference = std::get_if<SearchReference>(&a); reference && c.same) {
      EXPECT_EQ(qHash(*reference), qHash(std::get<SearchReference>(c.b->hashableToken())));
    }
  }
}

TEST_F(SearchTokenTests, TheChipIsItsLabelPlusTwentyNinePointsWide) {
  const AttachmentCell cell;
  const auto token =
      FileAttachment::make(fileURL(QStringLiteral("src/app/main.c")), QStringLiteral("src/app/main.c"));
  const QFontMetricsF metrics(cell.font());
  const QSizeF size = cell.cellSize(token.get());
  // The label's width is rounded up to a whole point, so a fractional advance is not cut off. The
  // 29 is the 17 of a chip without a token plus the 12 of the icon.
  EXPECT_DOUBLE_EQ(size.width(), std::ceil(metrics.horizontalAdvance(QStringLiteral("main.c"))) + 29);
  EXPECT_DOUBLE_EQ(size.height(), metrics.height());
  // Without a token the cell still has a size: 2 * (3 + 4) + 3 = 17, with nothing added for icon
  // or text.
  EXPECT_DOUBLE_EQ(cell.cellSize(nullptr).width(), 2 * (3 + 4) + 3);
  EXPECT_DOUBLE_EQ(cell.baselineOffset(), metrics.descent());

  // The frame starts at 10 so that a rectangle computed from zero, and not from the frame, would
  // fail. The background starts 3 further in at 13, the icon 4 after that at 17, and the text at
  // 17 + 12 + 3 = 32.
  const QRectF frame(10, 0, size.width(), size.height());
  EXPECT_EQ(cell.backgroundRect(frame), QRectF(13, 0, size.width() - 5, size.height()));
  EXPECT_DOUBLE_EQ(cell.iconRect(frame).left(), 17);
  EXPECT_DOUBLE_EQ(cell.iconRect(frame).center().y(), frame.center().y());
  EXPECT_DOUBLE_EQ(cell.textRect(frame).left(), 17 + 12 + 3);
  // With a label L wide the frame is L + 29, so the background ends at L + 37 and the text at L +
  // 33. The text then has L + 1 points from 32 on, enough for the whole label.
  EXPECT_DOUBLE_EQ(cell.textRect(frame).right(), cell.backgroundRect(frame).right() - 4);
}

TEST_F(SearchTokenTests, TheChipIsAccentColouredOnlyWhileTheFieldIsEdited) {
  const AttachmentCell cell;
  const auto token =
      FileAttachment::make(fileURL(QStringLiteral("src/app/main.c")), QStringLiteral("src/app/main.c"));
  const QSizeF size = cell.cellSize(token.get());
  struct Case {
    const char* name;
    AttachmentCell::Emphasis emphasis;
    bool dark;
    SystemColor fill;
  };
  // The accent colour is expected in both appearances, so the emphasis chooses the fill and the
  // appearance only its shade.
  const std::vector<Case> cases = {
      {"edited, light", AttachmentCell::Emphasis::editingInKeyWindow, false, SystemColor::controlAccent},
      {"edited, dark", AttachmentCell::Emphasis::editingInKeyWindow, true, SystemColor::controlAccent},
      {"not edited", AttachmentCell::Emphasis::inactive, false, SystemColor::systemGray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image(int(size.width()) + 2, int(size.height()), QImage::Format_ARGB32_Premultiplied);
    // A fully transparent start lets an alpha of 0 stand for "never painted" further down.
    image.fill(Qt::transparent);
    {
      // The inner block destroys the painter, which ends the painting before any pixel is read.
      QPainter painter(&image);
      cell.draw(painter, QRectF(QPointF(0, 0), size), *token, c.emphasis, c.dark);
    }
    // Inside the background, between the icon and the left edge.
    const QColor probe = image.pixelColor(5, int(size.height() / 2));
    // rgb() reports an opaque colour whatever the alpha is, so only the colour itself is compared.
    EXPECT_EQ(probe.rgb(), SystemColors::color(c.fill, c.dark).rgb());
    // Left of the margin nothing is drawn.
    EXPECT_EQ(image.pixelColor(1, int(size.height() / 2)).alpha(), 0);
  }
}

}  // namespace
