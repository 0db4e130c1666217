/*
 * Checks how a shelf entry, which is either a text clipping or a file URL, describes itself,
 * compares with others and is stored as JSON. Titles, subtitles and ids are worked out from the
 * text or from the path as written, so the files named here need not exist. Folder checks compare
 * whole path components, and decoding accepts an object that names exactly one of the two kinds.
 */
#include "app/shelf/ShelfEntry.h"
#include "handoff/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;

// The subtitle is trimmed but the id keeps the raw text, so "  abc\n" and "abc" look alike in a
// list and still have different ids.
TEST(ShelfEntry, ClippingTitleSubtitleAndIdentity) {
  const ShelfEntry entry = ShelfEntry::clipping(QStringLiteral("  abc\n"));
  EXPECT_EQ(entry.title(), QStringLiteral("Text Clipping"));
  EXPECT_EQ(entry.subtitle(), QStringLiteral("abc"));
  EXPECT_EQ(entry.id(), QStringLiteral("clip:  abc\n"));
  EXPECT_FALSE(entry.url());
  EXPECT_FALSE(entry.isTemporaryItem());

  struct Case {
    const char* name;
    QString text;
    QString subtitle;
  };
  // 201 of these take 402 code units. The cut has to fall after 200 characters, or 400 units;
  // counting units would stop after 100 characters.
  const QString e = QString(QChar(0x0065)) + QChar(0x0301);  // one character of two code units
  // The limit applies to the text before the ellipsis, so a cut subtitle is 201 characters long.
  // In Qt a null QString equals an empty one, so the last case asks for emptiness and not for
  // null.
  const std::vector<Case> cases = {
      {"exactly 200 characters stay whole", QString(200, QLatin1Char('x')), QString(200, QLatin1Char('x'))},
      {"201 characters are cut", QString(201, QLatin1Char('x')),
       QString(200, QLatin1Char('x')) + QChar(0x2026)},
      {"characters, not code units", e.repeated(201), e.repeated(200) + QChar(0x2026)},
      {"only white space", QStringLiteral(" \n\t "), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShelfEntry::clipping(c.text).subtitle(), c.subtitle);
  }
}

// Inside the private folder an entry hides its name and folder behind a fixed title. Elsewhere it
// shows both, with the home folder shortened to "~".
TEST(ShelfEntry, FilesAndTheirFolders) {
  // The test home lies in the temporary folder: a home outside it (the
  // files need not exist).
  const QByteArray previousHome = qgetenv("HOME");
  qputenv("HOME", "/nonexistent/home/user");
  // Has to come after HOME is changed, because on Unix QDir::homePath() reads that variable.
  const QString home = QDir::homePath();
  const QString scratch = PrivateFolder::path();
  struct Case {
    const char* name;
    QString path;
    bool temporary;
    QString title;
    QString subtitle;
  };
  // The last two paths share their opening characters with the private and the home folder but go
  // on without a slash. A plain prefix test would call the first temporary and shorten the second
  // to "~extra".
  const std::vector<Case> cases = {
      {"in the application's own private folder", scratch + QStringLiteral("/x/a.txt"), true,
       QStringLiteral("Temporary Item"), QString()},
      {"a scratch file of the user's in /tmp", QStringLiteral("/tmp/x/notes.txt"), false,
       QStringLiteral("notes.txt"), QStringLiteral("/tmp/x")},
      {"in /var/tmp", QStringLiteral("/var/tmp/b.txt"), false, QStringLiteral("b.txt"),
       QStringLiteral("/var/tmp")},
      {"git's difftool copy keeps the name git gives", QStringLiteral("/tmp/git-blob-a1B2c3/main.c"), false,
       QStringLiteral("main.c"), QStringLiteral("/tmp/git-blob-a1B2c3")},
      {"in the home folder", home + QStringLiteral("/a.txt"), false, QStringLiteral("a.txt"),
       QStringLiteral("~")},
      {"below the home folder", home + QStringLiteral("/src/b.txt"), false, QStringLiteral("b.txt"),
       QStringLiteral("~/src")},
      {"a folder whose name only begins like the private one", scratch + QStringLiteral("-other/c.txt"),
       false, QStringLiteral("c.txt"), scratch + QStringLiteral("-other")},
      {"a folder whose name only begins like the home folder", home + QStringLiteral("extra/d.txt"), false,
       QStringLiteral("d.txt"), home + QStringLiteral("extra")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShelfEntry entry = ShelfEntry::file(QUrl::fromLocalFile(c.path));
    EXPECT_EQ(entry.isTemporaryItem(), c.temporary);
    EXPECT_EQ(entry.title(), c.title);
    EXPECT_EQ(entry.subtitle(), c.subtitle);
    EXPECT_EQ(entry.id(), QStringLiteral("url:") + c.path);
  }
  // The checks in the loop are EXPECTs, which do not leave the test on a failure, so this line is
  // still reached and later tests get the former home back.
  qputenv("HOME", previousHome);
}

// A folder counts as inside itself, and a trailing slash on the folder makes no difference. The
// root contains "/a", whereas an empty folder path contains nothing, so an unknown folder does not
// match by accident.
TEST(ShelfEntry, PathPrefixesAreWholeComponents) {
  EXPECT_TRUE(pathIsInside(QStringLiteral("/tmp"), QStringLiteral("/tmp")));
  EXPECT_TRUE(pathIsInside(QStringLiteral("/tmp/a"), QStringLiteral("/tmp/")));
  EXPECT_FALSE(pathIsInside(QStringLiteral("/tmpx/a"), QStringLiteral("/tmp")));
  EXPECT_TRUE(pathIsInside(QStringLiteral("/a"), QStringLiteral("/")));
  EXPECT_FALSE(pathIsInside(QStringLiteral("/a"), QString()));
}

// The link points back to its own folder, so both paths lead to the same place, yet the entries
// differ because links are not resolved. The kind counts as well: a clipping of the text "/a" is
// not the file /a.
TEST(ShelfEntry, EqualityFollowsTheWrittenUrl) {
  QTemporaryDir folder;
  ASSERT_TRUE(QFile::link(folder.path(), folder.path() + QStringLiteral("/link")));
  const ShelfEntry direct = ShelfEntry::file(QUrl::fromLocalFile(folder.path() + QStringLiteral("/a.txt")));
  const ShelfEntry linked =
      ShelfEntry::file(QUrl::fromLocalFile(folder.path() + QStringLiteral("/link/a.txt")));
  EXPECT_NE(direct, linked);
  EXPECT_EQ(direct, ShelfEntry::file(QUrl::fromLocalFile(folder.path() + QStringLiteral("/a.txt"))));
  EXPECT_NE(ShelfEntry::clipping(QStringLiteral("/a")),
            ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/a"))));
}

// The trip goes through JSON text and not just through the object, so the line break and the space
// in the path have to survive being written out.
TEST(ShelfEntry, EncodedFormRoundTripsAndRefusesOtherShapes) {
  for (const ShelfEntry& entry : {ShelfEntry::clipping(QStringLiteral("one\ntwo")),
                                  ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/a b/c.txt")))}) {
    const QByteArray json = QJsonDocument(entry.encode()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(ShelfEntry::decode(QJsonDocument::fromJson(json).object()), entry) << json.constData();
  }
  // A round trip would still succeed if encode() and decode() changed together; the exact bytes
  // fix the stored form itself.
  EXPECT_EQ(QJsonDocument(ShelfEntry::clipping(QStringLiteral("x")).encode()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"clipping":{"_0":"x"}})"));

  struct Case {
    const char* name;
    const char* json;
    bool decodes;
  };
  // Only "clipping" and "file" count as cases, and exactly one must be present. Other keys are
  // ignored, so they neither help an object without a case nor spoil one that has it. The payload
  // must then be there and be a string.
  const std::vector<Case> cases = {
      {"both cases", R"({"clipping":{"_0":"x"},"file":{"_0":"file:///a"}})", false},
      {"no case", R"({})", false},
      {"only other keys", R"({"other":{"_0":"x"}})", false},
      {"a case and another key", R"({"clipping":{"_0":"x"},"other":1})", true},
      {"missing payload", R"({"clipping":{}})", false},
      {"payload of the wrong kind", R"({"file":{"_0":3}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject object = QJsonDocument::fromJson(QByteArray(c.json)).object();
    if (c.decodes) {
      EXPECT_NO_THROW(ShelfEntry::decode(object));
    } else {
      EXPECT_THROW(ShelfEntry::decode(object), ShelfEntry::DecodingError);
    }
  }
  // The case "no case" already shows that an empty object throws; this part fixes the message.
  try {
    ShelfEntry::decode(QJsonObject{});
  } catch (const ShelfEntry::DecodingError& error) {
    EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
  }
}
