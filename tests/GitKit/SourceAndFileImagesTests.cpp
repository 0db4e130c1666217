/*
 * Checks which symbol and icon a sidebar node kind gets, that a file path yields an icon even when
 * no file exists there, and how a commit message is turned into styled text. The functions under
 * test are static members of SourceAndFileImages that take their whole input as arguments, so the
 * tests share no state and can run in any order. Two of the tests walk a table of cases, with
 * SCOPED_TRACE naming the row in a failure message.
 */
#include "GitKit/search/SourceAndFileImages.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextAttributes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using Kind = SourceListItem::Kind;

// A missing name in the table means that the kind has no symbol of its own. Only the remote
// differs between the two modes: "cloud" in light, "cloud.fill" in dark.
TEST(SourceAndFileImages, EachSidebarNodeKindHasItsSymbol) {
  struct Case {
    const char* name;
    Kind kind;
    std::optional<QString> light, dark;
  };
  const std::vector<Case> cases = {
      {"everything", Kind::Case::everything, QStringLiteral("Everything"), QStringLiteral("Everything")},
      {"branch", Kind::Case::branch, QStringLiteral("BranchSymbol"), QStringLiteral("BranchSymbol")},
      {"tag", Kind::Case::tag, QStringLiteral("tag"), QStringLiteral("tag")},
      {"remote", Kind::Case::remote, QStringLiteral("cloud"), QStringLiteral("cloud.fill")},
      {"submodule", Kind::Case::submodule, QStringLiteral("folder.circle"), QStringLiteral("folder.circle")},
      {"folder of branches", Kind::Case::branchPathComponent, QStringLiteral("folder"),
       QStringLiteral("folder")},
      {"a group", Kind::group(Kind::GroupType::tags), std::nullopt, std::nullopt},
      {"root", Kind::Case::root, std::nullopt, std::nullopt},
      {"search", Kind::Case::search, std::nullopt, std::nullopt},
      {"detached HEAD", Kind::Case::detachedHead, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SourceAndFileImages::sourceListSymbol(c.kind, false), c.light);
    EXPECT_EQ(SourceAndFileImages::sourceListSymbol(c.kind, true), c.dark);
    const std::optional<QIcon> image = SourceAndFileImages::sourceListImage(c.kind, false);
    // An image has to exist exactly when there is a symbol name, so the group, root, search and
    // detached HEAD rows must give no image at all rather than a null icon.
    EXPECT_EQ(bool(image), bool(c.light));
    if (image) {
      EXPECT_FALSE(image->isNull());
    }
  }
}

TEST(SourceAndFileImages, AFileWithoutAnyTypeGetsTheGenericItemIcon) {
  QTemporaryDir folder;
  // Neither file is ever created in the folder, so the icon has to come from the path alone: first
  // a name with no suffix, then one with a suffix.
  EXPECT_FALSE(
      SourceAndFileImages::fileIconImage(QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone"))))
          .isNull());
  EXPECT_FALSE(
      SourceAndFileImages::fileIconImage(QUrl::fromLocalFile(folder.filePath(QStringLiteral("old.txt"))))
          .isNull());
}

TEST(SourceAndFileImages, TheSubjectStandsOutAndALongOneIsMarked) {
  SourceAndFileImages::MessageStyle style;
  style.color = Qt::black;
  style.longSubjectColor = Qt::red;
  style.subjectSpacing = 6;
  style.marksLongSubject = true;
  // Without a colour attribute this returns an invalid QColor, which equals neither black nor red,
  // so a missing attribute fails the comparisons below.
  const auto colourAt = [](const platform::AttributedString& text, qsizetype index) {
    const auto colour = text.attribute(platform::ui::foregroundColorAttribute(), index).as<QColor>();
    return colour ? *colour : QColor();
  };
  const QString fifty(50, QLatin1Char('s'));
  struct Case {
    const char* name;
    QString message;
    bool oneLine;
    QString text;
    // Index of the first character in the body style. A line break that is kept belongs to the
    // subject: "Fix it" has 6 characters, its break makes 7. In one-line mode the joining space
    // already belongs to the body, hence 50 for 50 letters.
    qsizetype subjectLength;
    bool marked;  // the character after the first 50 of the subject
  };
  const std::vector<Case> cases = {
      {"one line, 50 characters", fifty + QStringLiteral("\n\nbody"), true, fifty + QStringLiteral(" body"),
       50, false},
      {"one line, 51 characters", fifty + QStringLiteral("t\n\nbody"), true, fifty + QStringLiteral("t body"),
       51, true},
      {"the line break counts", fifty + QStringLiteral("\nbody"), false, fifty + QStringLiteral("\nbody"), 51,
       true},
      {"short", QStringLiteral("Fix it\n\nWhy"), false, QStringLiteral("Fix it\n\nWhy"), 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The style is shared by the rows and only this field varies. No font sizes are set, so the 19
    // and 15 points below are what a default MessageStyle leads to.
    style.oneLine = c.oneLine;
    const platform::AttributedString text = SourceAndFileImages::commitMessageText(c.message, style);
    EXPECT_EQ(text.string(), c.text);
    const auto subjectFont = text.attribute(platform::ui::fontAttribute(), 0).as<QFont>();
    ASSERT_TRUE(subjectFont);
    EXPECT_TRUE(subjectFont->bold());
    EXPECT_DOUBLE_EQ(subjectFont->pointSizeF(), 19);
    EXPECT_DOUBLE_EQ(text.attribute(platform::AttributeKey::paragraphStyle(), 0)
                         .as<platform::ParagraphStyle>()
                         ->paragraphSpacing,
                     6);
    const auto bodyFont = text.attribute(platform::ui::fontAttribute(), c.subjectLength).as<QFont>();
    EXPECT_DOUBLE_EQ(bodyFont->pointSizeF(), 15);
    EXPECT_DOUBLE_EQ(text.attribute(platform::AttributeKey::paragraphStyle(), c.subjectLength)
                         .as<platform::ParagraphStyle>()
                         ->lineHeightMultiple,
                     1.1);
    // Index 50 is part of the subject only when the subject is longer than 50. In the first row it
    // is the joining space, and in the "short" row it lies past the end of the text.
    if (c.subjectLength > 50) {
      EXPECT_EQ(colourAt(text, 50), c.marked ? QColor(Qt::red) : QColor(Qt::black));
    }
    // The 50th character must keep the normal colour even if the 51st is marked. The "short" text
    // has 11 characters, so there the index is cut to 10.
    EXPECT_EQ(colourAt(text, std::min<qsizetype>(49, text.length() - 1)), QColor(Qt::black));
  }
  const platform::AttributedString empty = SourceAndFileImages::commitMessageText(QString(), style);
  EXPECT_TRUE(empty.isEmpty());
}
