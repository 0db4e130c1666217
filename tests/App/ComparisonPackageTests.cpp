/*
 * Tests how a shelf becomes a package folder and back, and the rules around it: which children and
 * side numbers the reader accepts, what titles and file names come out, which dropped data becomes
 * entries, and which recent packages pruning keeps. Most tests are tables of named cases run in a
 * loop, with the name traced on failure. The tests of damaged packages write a good one from the
 * shared fixture first, alter one thing in it and then read it. The pruning test works in the
 * application's real recent folder and clears it before and after.
 */
#include "app/documents/RecentComparisons.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfData.h"
#include "app/shelf/ShelfTransfer.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/stat.h>

using namespace vantry::app;

namespace {

// Replaces the whole content and closes the file on return, so a reader started afterwards sees
// the bytes. Since opening follows links, writing to an entry that is a link would change the
// compared file; the cases below write only to clippings, the record and new names.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A package folder with a shelf of a file, a clipping and a second file,
// side A on the clipping and side B on the last file.
struct PackageFixture {
  PackageFixture() {
    write(dir.filePath(QStringLiteral("one.txt")), "one\n");
    write(dir.filePath(QStringLiteral("two.txt")), "two\n");
    // The order here decides the child numbers: one.txt becomes entry_0, the clipping entry_1 and
    // two.txt entry_2. The cases below rely on it. The clipping has a line break and a character
    // outside ASCII to exercise the text encoding.
    shelf.add({file("one.txt"), ShelfEntry::clipping(QStringLiteral("héllo\nworld")), file("two.txt")});
    shelf.setAEntry(ShelfEntry::clipping(QStringLiteral("héllo\nworld")));
    shelf.setBEntry(file("two.txt"));
  }
  ShelfEntry file(const char* name) const {
    return ShelfEntry::file(QUrl::fromLocalFile(dir.filePath(QLatin1String(name))));
  }
  QString package() const { return dir.filePath(QStringLiteral("saved.vantry")); }

  QTemporaryDir folder;
  // Must stay below folder, whose path it takes while the members are being initialized.
  QDir dir{folder.path()};
  Shelf shelf;
};

}  // namespace

TEST(ShelfPackage, WritingAndReadingKeepsEntriesSidesAndOrder) {
  PackageFixture fixture;
  ShelfData::write(fixture.shelf, fixture.package());
  const QDir package(fixture.package());
  // System is needed to list links whose target is missing along with pipes, so that nothing
  // unexpected escapes the comparison.
  EXPECT_EQ(package.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("entry_0"), QStringLiteral("entry_1"), QStringLiteral("entry_2"),
                         QStringLiteral("metadata.json")}));
  EXPECT_TRUE(QFileInfo(package.filePath(QStringLiteral("entry_0"))).isSymLink());
  QFile metadata(package.filePath(QStringLiteral("metadata.json")));
  ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
  // Compared byte for byte, which fixes the order of the keys and the lack of spaces as well as
  // the values. Side A is the clipping, child 1, and side B is two.txt, child 2.
  EXPECT_EQ(metadata.readAll(),
            QByteArray(R"({"version":1,"aEntryIndex":1,"bEntryIndex":2,"bookmarks":[]})"));

  const std::optional<ShelfData> read = ShelfData::read(fixture.package());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->entries, fixture.shelf.entries());
  EXPECT_EQ(read->aEntry, fixture.shelf.aEntry());
  EXPECT_EQ(read->bEntry, fixture.shelf.bEntry());

  Shelf loaded;
  loaded.load(*read);
  EXPECT_EQ(loaded.entries(), fixture.shelf.entries());
  EXPECT_EQ(loaded.aEntry(), fixture.shelf.aEntry());
  EXPECT_EQ(loaded.bEntry(), fixture.shelf.bEntry());

  EXPECT_THROW(ShelfData::write(fixture.shelf, fixture.package()), std::runtime_error)
      << "a package is never written over another";
}

TEST(ShelfPackage, StrayChildrenDropNothingAndOnlyARegularRecordIsRead) {
  struct Case {
    const char* name;
    std::function<void(const QDir&)> change;
    // Whether the record was accepted at all. A bad entry only shortens the list, while a bad
    // record makes the whole read return nothing.
    bool readable;
    int entries;
    bool hasB;
  };
  const std::vector<Case> cases{
      {"stray files beside the entries",
       [](const QDir& package) {
         write(package.filePath(QStringLiteral("notes")), "x");
         write(package.filePath(QStringLiteral("entry_01")), "not an entry number");
         write(package.filePath(QStringLiteral("entry_x")), "x");
       },
       true, 3, true},
      {"a missing entry leaves the later ones and their sides",
       [](const QDir& package) { QFile::remove(package.filePath(QStringLiteral("entry_1"))); }, true, 2,
       true},
      {"a clipping that is not UTF-8 is left out",
       [](const QDir& package) { write(package.filePath(QStringLiteral("entry_1")), "\xff\xfe\xfd"); }, true,
       2, true},
      {"a link to a file that is gone is left out",
       [](const QDir& package) {
         // Deletes two.txt by way of the link and leaves entry_2 dangling. Side B pointed at that
         // child, so it is lost along with the entry.
         QFile::remove(QFile::symLinkTarget(package.filePath(QStringLiteral("entry_2"))));
       },
       true, 2, false},
      {"a folder named metadata.json",
       [](const QDir& package) {
         QFile::remove(package.filePath(QStringLiteral("metadata.json")));
         package.mkdir(QStringLiteral("metadata.json"));
       },
       false, 0, false},
      {"metadata.json as a link to a record",
       [](const QDir& package) {
         const QString record = package.filePath(QStringLiteral("metadata.json"));
         QFile::rename(record, package.filePath(QStringLiteral("../record.json")));
         // The record behind the link is intact, so the refusal is due to the link alone.
         QFile::link(package.filePath(QStringLiteral("../record.json")), record);
       },
       false, 0, false},
      {"metadata.json as a named pipe nobody writes to",
       [](const QDir& package) {
         const QByteArray record = QFile::encodeName(package.filePath(QStringLiteral("metadata.json")));
         QFile::remove(package.filePath(QStringLiteral("metadata.json")));
         // A reader that simply opened this pipe would hang here, as no writer ever comes. The
         // case passes only if the reader looks at the kind of file first.
         ASSERT_EQ(::mkfifo(record.constData(), 0600), 0);
       },
       false, 0, false},
      {"an entry as a named pipe is left out",
       [](const QDir& package) {
         const QByteArray entry = QFile::encodeName(package.filePath(QStringLiteral("entry_1")));
         QFile::remove(package.filePath(QStringLiteral("entry_1")));
         ASSERT_EQ(::mkfifo(entry.constData(), 0600), 0);
       },
       true, 2, true},
      {"a record without bookmarks",
       [](const QDir& package) {
         QFile::remove(package.filePath(QStringLiteral("metadata.json")));
         write(package.filePath(QStringLiteral("metadata.json")), R"({"version":1})");
       },
       false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageFixture fixture;
    ShelfData::write(fixture.shelf, fixture.package());
    c.change(QDir(fixture.package()));
    const std::optional<ShelfData> read = ShelfData::read(fixture.package());
    ASSERT_EQ(read.has_value(), c.readable);
    // An unreadable record ends the case here; its values for entries and side B are just fillers.
    if (!read) continue;
    EXPECT_EQ(read->entries.size(), c.entries);
    EXPECT_EQ(read->bEntry.has_value(), c.hasB);
    if (c.hasB) {
      EXPECT_EQ(read->bEntry, fixture.file("two.txt")) << "sides follow child numbers";
    }
  }
}

TEST(ShelfPackage, SideNumbersAreSigned64BitIntegersAndNothingElse) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<std::int64_t> aEntryIndex;  // none: the record is unreadable
  };
  // The limits are exact on purpose. As a double, 9223372036854775807 rounds to
  // 9223372036854775808, so a decoder working in floating point could not tell the largest valid
  // number from the one just past it. None of the records has a bEntryIndex, so a missing side
  // number must be acceptable.
  const std::vector<Case> cases{
      {"a small number", R"({"version":1,"aEntryIndex":2,"bookmarks":[]})", 2},
      {"zero", R"({"version":1,"aEntryIndex":0,"bookmarks":[]})", 0},
      {"one", R"({"version":1,"aEntryIndex":1,"bookmarks":[]})", 1},
      {"negative", R"({"version":1,"aEntryIndex":-1,"bookmarks":[]})", -1},
      {"the largest", R"({"version":1,"aEntryIndex":9223372036854775807,"bookmarks":[]})",
       std::numeric_limits<std::int64_t>::max()},
      {"the smallest", R"({"version":1,"aEntryIndex":-9223372036854775808,"bookmarks":[]})",
       std::numeric_limits<std::int64_t>::min()},
      {"one past the largest", R"({"version":1,"aEntryIndex":9223372036854775808,"bookmarks":[]})",
       std::nullopt},
      {"huge", R"({"version":1,"aEntryIndex":1e300,"bookmarks":[]})", std::nullopt},
      {"hugely negative", R"({"version":1,"aEntryIndex":-1e300,"bookmarks":[]})", std::nullopt},
      {"a fraction", R"({"version":1,"aEntryIndex":1.5,"bookmarks":[]})", std::nullopt},
      {"a huge version", R"({"version":1e19,"bookmarks":[]})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ShelfMetadata> metadata = ShelfMetadata::decoded(QByteArray(c.json));
    // Each readable case has a side A number, so the presence of the expected number doubles as
    // the expected readability of the record.
    ASSERT_EQ(metadata.has_value(), c.aEntryIndex.has_value());
    if (metadata) {
      EXPECT_EQ(metadata->aEntryIndex, c.aEntryIndex);
    }
  }
}

TEST(ShelfPackage, TitlesAndPackageNames) {
  const ShelfEntry a = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/w/a.txt")));
  const ShelfEntry b = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/w/b.txt")));
  // The second character is a variation selector that asks for the arrow to be drawn as text and
  // not as an emoji. It is part of the expected strings, so titles without it would not match.
  const QString arrow = QStringLiteral(" \u2194\uFE0E ");
  struct Case {
    const char* name;
    std::optional<ShelfEntry> a, b;
    QString title;
  };
  // An empty side A is shown by a sign of its own before the arrow, while an empty side B leaves
  // out the arrow too. A clipping gets the ellipsis even when nothing was cut, as "abc" shows.
  const std::vector<Case> cases{
      {"neither side", std::nullopt, std::nullopt, QStringLiteral("New Comparison")},
      {"side A only", a, std::nullopt, QStringLiteral("a.txt")},
      {"side B only", std::nullopt, b, QStringLiteral("\u2B71") + arrow + QStringLiteral("b.txt")},
      {"both sides", a, b, QStringLiteral("a.txt") + arrow + QStringLiteral("b.txt")},
      {"a clipping cut to twelve characters, white space as one space",
       ShelfEntry::clipping(QStringLiteral("  hello   world  and more\n")), std::nullopt,
       QStringLiteral("Text \"hello worl\u2026\"")},
      {"a short clipping", ShelfEntry::clipping(QStringLiteral("abc")), std::nullopt,
       QStringLiteral("Text \"abc\u2026\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shelf shelf;
    shelf.setAEntry(c.a);
    shelf.setBEntry(c.b);
    EXPECT_EQ(shelf.comparisonTitle(), c.title);
  }

  // Pairs of title and expected name before the extension. Letters, digits, spaces, dots and the
  // arrow stay as they are, while a slash, a quote, a percent sign and other characters outside
  // ASCII become the percent codes of their UTF-8 bytes. Encoding the percent sign itself keeps a
  // literal "%2F" distinct from a slash.
  const std::vector<std::pair<QString, QString>> names = {
      {QStringLiteral("x/y") + arrow + QStringLiteral("z"),
       QStringLiteral("x%2Fy") + arrow + QStringLiteral("z")},
      {QStringLiteral("Text \"abc\u2026\" \u2194\uFE0E b.txt"),
       QStringLiteral("Text %22abc%E2%80%A6%22 \u2194\uFE0E b.txt")},
      {QStringLiteral("caf\u00E9 100% #1?"), QStringLiteral("caf%C3%A9 100%25 %231%3F")},
      {QStringLiteral("\U0001F600"), QStringLiteral("%F0%9F%98%80")},
  };
  for (const auto& [title, name] : names) {
    SCOPED_TRACE(title.toStdString());
    EXPECT_EQ(RecentComparisons::packageFileName(title), name + QStringLiteral(".vantry"));
  }
  const QString ellipsis = QStringLiteral("%E2%80%A6.vantry");
  // The characters take 1, 6 and 9 bytes once encoded, so the titles come to 300, 1200 and 900
  // bytes before shortening.
  for (const auto& [longTitle, encodedCharacter] :
       {std::pair{QString(300, QLatin1Char('a')), QStringLiteral("a")},
        std::pair{QString(200, QChar(0x00E9)), QStringLiteral("%C3%A9")},
        std::pair{QString(100, QChar(0x4E2D)), QStringLiteral("%E4%B8%AD")}}) {
    const QString name = RecentComparisons::packageFileName(longTitle);
    EXPECT_LE(name.toUtf8().size(), RecentComparisons::kMaximumFileNameBytes);
    ASSERT_TRUE(name.endsWith(ellipsis)) << name.toStdString();
    const QString kept = name.chopped(ellipsis.size());
    // The cut may not fall inside a percent code. For é the kept part must be a multiple of 6
    // bytes: 12 would be two whole characters, while 10 would end in a broken "%C3%".
    EXPECT_EQ(kept.size() % encodedCharacter.size(), 0) << "cut between characters";
    EXPECT_EQ(kept, encodedCharacter.repeated(kept.size() / encodedCharacter.size()));
  }
}

TEST(ShelfTransfer, OnlyLocalFilesOrPlainTextBecomeEntries) {
  const QUrl local = QUrl::fromLocalFile(QStringLiteral("/w/a.txt"));
  struct Case {
    const char* name;
    QList<QUrl> urls;
    QString text;
    QList<ShelfEntry> entries;
  };
  // Local files win over text, text is used when there is no local file, and other links count for
  // nothing by themselves. A web address thus becomes a clipping only when it is also present as
  // text.
  const std::vector<Case> cases{
      {"a local file", {local}, QString(), {ShelfEntry::file(local)}},
      {"files and text: the files", {local}, QStringLiteral("words"), {ShelfEntry::file(local)}},
      {"text alone: a clipping",
       {},
       QStringLiteral("words"),
       {ShelfEntry::clipping(QStringLiteral("words"))}},
      {"a web link is never taken as a file",
       {QUrl(QStringLiteral("https://example.com/a.txt"))},
       QString(),
       {}},
      {"a web link's text is a clipping",
       {QUrl(QStringLiteral("https://example.com/a.txt"))},
       QStringLiteral("https://example.com/a.txt"),
       {ShelfEntry::clipping(QStringLiteral("https://example.com/a.txt"))}},
      {"a web link beside a local file",
       {QUrl(QStringLiteral("https://example.com/b")), local},
       QString(),
       {ShelfEntry::file(local)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    // Set only when there is something to set, so that a case without links or text offers no such
    // format at all.
    if (!c.urls.isEmpty()) data.setUrls(c.urls);
    if (!c.text.isEmpty()) data.setText(c.text);
    EXPECT_EQ(shelfEntries(data), c.entries);
  }
}

TEST(RecentComparisonsPruning, KeepsRecentReadableUniquePackagesAndWhatOpenDocumentsHold) {
  QTemporaryDir files;
  const QString compared = QDir(files.path()).filePath(QStringLiteral("compared.txt"));
  write(compared, "kept\n");
  QDir root(RecentComparisons::folder());
  root.removeRecursively();
  QDir().mkpath(root.path());
  // A package in its own folder with one file entry, or with none.
  const auto package = [&](const QString& folder, const QString& name, bool withEntry) {
    root.mkpath(folder);
    Shelf shelf;
    if (withEntry) shelf.add({ShelfEntry::file(QUrl::fromLocalFile(compared))});
    const QString path = root.filePath(folder + QLatin1Char('/') + name);
    ShelfData::write(shelf, path);
    return QUrl::fromLocalFile(path);
  };
  const QUrl recent = package(QStringLiteral("1-recent"), QStringLiteral("a.vantry"), true);
  // Has the same single entry as the first package and comes after it in the recent list, so this
  // is the one of the two to go.
  const QUrl repeated = package(QStringLiteral("2-repeated"), QStringLiteral("a.vantry"), true);
  const QUrl forgotten = package(QStringLiteral("3-forgotten"), QStringLiteral("a.vantry"), true);
  const QUrl empty = package(QStringLiteral("4-empty"), QStringLiteral("a.vantry"), false);
  const QUrl capital = package(QStringLiteral("5-capital"), QStringLiteral("a.Vantry"), true);
  // Also has that same entry and is not in the recent list. It survives only because it is passed
  // as held by an open document.
  const QUrl held = package(QStringLiteral("6-held"), QStringLiteral("b.vantry"), true);
  write(root.filePath(QStringLiteral("7-stray-file")), "x");
  // The target is the temporary folder with compared.txt in it. Removal that followed the link
  // would delete that file, which the last checks would notice.
  QFile::link(files.path(), root.filePath(QStringLiteral("8-link-to-a-folder")));
  // The recent list may name a package through a link to the folder.
  const QString linkedRoot = QDir(files.path()).filePath(QStringLiteral("linked"));
  QFile::link(root.path(), linkedRoot);
  // Names the first package by a path that differs from its real one. Comparing the paths as plain
  // text would find no match and prune a package that is still recent.
  const QUrl throughLink = QUrl::fromLocalFile(linkedRoot + QStringLiteral("/1-recent/a.vantry"));

  RecentComparisons::prune({throughLink, repeated, empty, capital}, {held});
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle()) << "the pass runs off the main thread";

  // Of the eight things in the folder just two remain. The folders around pruned packages must go
  // too, not only the packages in them.
  EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{QStringLiteral("1-recent"), QStringLiteral("6-held")}));
  EXPECT_TRUE(QFileInfo::exists(recent.toLocalFile()));
  EXPECT_FALSE(QFileInfo::exists(forgotten.toLocalFile()));
  EXPECT_TRUE(QFileInfo::exists(compared)) << "links inside packages are never followed";
  EXPECT_TRUE(QFileInfo(files.path()).isDir()) << "a link in the folder is removed, not its target";
  root.removeRecursively();
}
