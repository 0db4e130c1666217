/*
 * Checks on real folders that saving a shelf into a package replaces the children the format owns
 * and leaves the user's other files alone. The fixture's tests build a package, open it through
 * the document controller, change the shelf and call shelfDidChange(), after which the result is
 * examined on disk. The evidence is a pair of snapshots keyed by raw relative names, so the first
 * must be taken before the document is opened. The later tests skip the document: they save
 * generated shelves straight through the package classes, or call the file writer by itself.
 */
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/documents/DocumentController.h"
#include "app/shelf/PackageFileWriter.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfData.h"
#include "app/shelf/ShelfPackage.h"
#include "app/shell/ApplicationDocuments.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantry;
using namespace vantry::app;

namespace vantry::app {
// Failures name the entry, not its bytes.
void PrintTo(const ShelfEntry& entry, std::ostream* out) { *out << entry.id().toStdString(); }
}  // namespace vantry::app

namespace {

// One thing in a folder as the file system holds it, raw names and all.
struct Node {
  char kind;           // 'f' file, 'l' link, 'd' folder, 'p' pipe
  QByteArray content;  // a file's bytes, a link's destination
  // Part of the comparison so that a file swapped for a new one with the same bytes still counts
  // as changed. That is what lets equal snapshots show that a file was left alone and not merely
  // restored.
  ino_t inode;
  bool operator==(const Node&) const = default;
};
using Snapshot = std::map<QByteArray, Node>;

// Calls `visit` with the raw name, path and lstat status of each thing in
// `folder`.
template <class Visit>
void eachEntry(const QByteArray& folder, Visit&& visit) {
  DIR* dir = ::opendir(folder.constData());
  // A folder that cannot be opened yields no entries and no error, so its snapshot is simply
  // empty.
  if (!dir) return;
  while (const dirent* item = ::readdir(dir)) {
    const QByteArray name(item->d_name);
    if (name == "." || name == "..") continue;
    const QByteArray path = folder + '/' + name;
    struct stat status {};
    // lstat describes a link itself and not its target. Dangling links are therefore still
    // visited, and removeAll() unlinks a link to a folder where following it would empty the
    // target.
    if (::lstat(path.constData(), &status) == 0) visit(name, path, status);
  }
  ::closedir(dir);
}

// Walks depth first and keys every node by its path from the top folder: a folder "drafts" gives
// the key "drafts" for itself and "drafts/draft.txt" for its child. The prefix carries the
// trailing slash, so the top level starts with an empty one.
void snap(const QByteArray& folder, const QByteArray& prefix, Snapshot& into) {
  eachEntry(folder, [&](const QByteArray& name, const QByteArray& path, const struct stat& status) {
    Node node{'f', QByteArray(), status.st_ino};
    if (S_ISLNK(status.st_mode)) {
      node.kind = 'l';
      QByteArray target(4096, '\0');
      // readlink adds no terminator and returns the length it wrote, so the resize cuts the
      // zero-filled buffer down to the destination itself.
      target.resize(::readlink(path.constData(), target.data(), std::size_t(target.size())));
      node.content = target;
    } else if (S_ISDIR(status.st_mode)) {
      node.kind = 'd';
      snap(path, prefix + name + '/', into);
    } else if (S_ISFIFO(status.st_mode)) {
      // Recorded by kind and inode alone. Opening a pipe for reading would block until somebody
      // opened it for writing.
      node.kind = 'p';
    } else {
      QFile file(QFile::decodeName(path));
      if (file.open(QIODevice::ReadOnly)) node.content = file.readAll();
    }
    into.emplace(prefix + name, node);
  });
}

Snapshot snapshot(const QString& folder) {
  Snapshot all;
  snap(QFile::encodeName(folder), QByteArray(), all);
  return all;
}

// What `after` holds of `before`'s names that the package format does not own.
Snapshot foreign(const Snapshot& all) {
  Snapshot kept;
  for (const auto& [name, node] : all) {
    // The package format's names are the record and "entry_" followed by digits. The size test
    // keeps a bare "entry_" from counting, since all_of is true for an empty range. The slash test
    // makes what lies inside a folder foreign: "entry_0" is owned, "entry_0/inside.txt" is not.
    const bool owned =
        name == "metadata.json" ||
        (name.startsWith("entry_") && !name.contains('/') && name.size() > 6 &&
         std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (!owned) kept.emplace(name, node);
  }
  return kept;
}

// Works on bytes through the system calls because a Latin-1 name need not survive a trip through
// QString. It returns void because the ASSERT macros need that; a failed one leaves this helper,
// while the calling test carries on with the failure recorded.
void write(const QByteArray& path, const QByteArray& bytes) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.constData();
  ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
  ::close(fd);
}

// Everything in `folder`, by raw names.
void removeAll(const QByteArray& folder) {
  eachEntry(folder, [](const QByteArray&, const QByteArray& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
      // rmdir takes empty folders only, so the contents have to go first.
      removeAll(path);
      ::rmdir(path.constData());
    } else {
      ::unlink(path.constData());
    }
  });
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. A record that is missing
// or not valid JSON comes back as an empty object, in which each number reads as 0.
QJsonObject recordOf(const QString& package) {
  QFile file(QDir(package).filePath(QStringLiteral("metadata.json")));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object();
}

// A package kept by the user beside the compared files, outside the
// temporary folders, opened through the document controller.
class PackageSaveTest : public ::testing::Test {
 protected:
  PackageSaveTest()
      : folder(vantry::app::test::nonTemporaryFolder() + QStringLiteral("/package-XXXXXX")),
        defaults(defaultsFolder.filePath(QStringLiteral("defaults"))),
        documents(defaults) {
    registerApplicationDocuments(documents);
    write(path("a.txt"), "one\n");
    write(path("b.txt"), "two\n");
  }
  ~PackageSaveTest() override {
    // The windows' reads end before their files go.
    QThreadPool::globalInstance()->waitForDone();
    // By their raw names: the folder's own removal skips a Latin-1 one.
    removeAll(QFile::encodeName(folder.path()));
  }

  // Raw bytes, so that a name may be Latin-1.
  QByteArray path(const char* name) const { return QFile::encodeName(folder.path()) + '/' + name; }
  QString package() const { return QDir(folder.path()).filePath(QStringLiteral("mine.vantry")); }
  QByteArray child(const char* name) const { return QFile::encodeName(package()) + '/' + name; }
  ShelfEntry file(const char* name) const {
    return ShelfEntry::file(QUrl::fromLocalFile(QFile::decodeName(path(name))));
  }

  // Returns the document straight after the call, so it counts on the callback having run before
  // openDocument() returns. The callback also writes to a local by reference, which would be gone
  // by any later time. The result is null when nothing was made or when the document is of another
  // type, hence the ASSERT_TRUE in the tests.
  ComparisonDocument* open() {
    ComparisonDocument* opened = nullptr;
    documents.openDocument(QUrl::fromLocalFile(package()), true,
                           [&](platform::ui::Document* made, bool, const auto& error) {
                             EXPECT_FALSE(error);
                             opened = dynamic_cast<ComparisonDocument*>(made);
                           });
    return opened;
  }

  // The order of these members matters. The defaults file lies inside defaultsFolder and the
  // controller is built from defaults, so each must follow what it uses; destruction runs the
  // other way and ends the controller before the folders disappear.
  QTemporaryDir folder;
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults;
  DocumentController documents;
};

}  // namespace

TEST_F(PackageSaveTest, WhatTheUserKeepsInAPackageSurvivesOpeningAndSaving) {
  Shelf shelf;
  shelf.add({file("a.txt"), file("b.txt"), ShelfEntry::clipping(QStringLiteral("three"))});
  ShelfData::write(shelf, package());
  write(child("notes.txt"), "mine\n");
  // The byte E9 followed by a space is not valid UTF-8, so code that listed the package by decoded
  // names could lose or rename this file.
  write(child("caf\xe9 latin-1.txt"), "a name that is not UTF-8\n");
  write(child("entry_01"), "not an entry number\n");
  ASSERT_EQ(::mkdir(child("drafts").constData(), 0755), 0);
  write(child("drafts") + "/draft.txt", "draft\n");
  const Snapshot before = snapshot(package());

  ComparisonDocument* opened = open();
  ASSERT_TRUE(opened);
  // Announces a change although the shelf is as it was loaded. The snapshot below must still
  // match, inodes included.
  opened->shelfDidChange();
  EXPECT_EQ(snapshot(package()), before) << "opening writes nothing";

  opened->shelf().add({ShelfEntry::clipping(QStringLiteral("four"))});
  opened->shelfDidChange();
  const Snapshot saved = snapshot(package());
  EXPECT_EQ(foreign(saved), foreign(before)) << "only the format's files were replaced";
  // The three entries written first hold the numbers 0 to 2, so the added clipping becomes number
  // 3. The same child is the one that must vanish when the clipping is removed further down.
  EXPECT_TRUE(saved.contains("entry_3"));
  const std::optional<ShelfData> read = ShelfData::read(package());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->entries, opened->shelf().entries());

  // Fewer entries take away the entry child no longer filled, nothing else.
  opened->shelf().remove(ShelfEntry::clipping(QStringLiteral("four")));
  opened->shelfDidChange();
  const Snapshot shrunk = snapshot(package());
  EXPECT_FALSE(shrunk.contains("entry_3"));
  EXPECT_EQ(foreign(shrunk), foreign(before));
  EXPECT_EQ(ShelfData::read(package())->entries, opened->shelf().entries());
}

// Makes the save fail by putting a plain file where the package folder was, since no child can be
// created below a file. The real package waits under another name, so that moving it back lets
// saving work again without reopening the document.
TEST_F(PackageSaveTest, APackageThatCannotBeWrittenIsReportedOnItsWindowOnceAndTheShelfStays) {
  Shelf shelf;
  shelf.add({file("a.txt"), file("b.txt")});
  ShelfData::write(shelf, package());
  // Set up before the document opens, so that alerts raised from then on are collected here.
  vantry::test::ScriptedAlerts alerts;
  ComparisonDocument* opened = open();
  ASSERT_TRUE(opened);
  ASSERT_NE(opened->comparisonWindowController(), nullptr);
  // Something else took the package's place: it cannot be written there.
  const QString moved = package() + QStringLiteral(".away");
  ASSERT_TRUE(QDir().rename(package(), moved));
  write(QFile::encodeName(package()), "not a folder\n");

  const ShelfEntry words = ShelfEntry::clipping(QStringLiteral("words the user typed"));
  opened->shelf().add({words});
  // The save happens within this call: the alert is counted on the next line with no event loop
  // run in between.
  opened->shelfDidChange();
  ASSERT_EQ(alerts.shown.size(), 1u) << "the failure is told where the user looks";
  EXPECT_TRUE(alerts.shown[0].messageText.contains(QStringLiteral("could not be saved")));
  EXPECT_EQ(alerts.windows[0], opened->comparisonWindowController()->window());
  EXPECT_TRUE(opened->shelf().entries().contains(words)) << "the user's text stays";

  opened->shelf().add({ShelfEntry::clipping(QStringLiteral("more"))});
  opened->shelfDidChange();
  EXPECT_EQ(alerts.shown.size(), 1u) << "told once, not at every change";

  ASSERT_TRUE(QFile::remove(package()));
  ASSERT_TRUE(QDir().rename(moved, package()));
  opened->shelf().add({ShelfEntry::clipping(QStringLiteral("again"))});
  opened->shelfDidChange();
  EXPECT_EQ(alerts.shown.size(), 1u);
  const std::optional<ShelfData> read = ShelfData::read(package());
  ASSERT_TRUE(read);
  // The package moved back still has the two files from the start. Equality therefore requires
  // that the one successful save also wrote "words the user typed" and "more", whose own saves had
  // failed.
  EXPECT_EQ(read->entries, opened->shelf().entries()) << "the next change saves everything";

  // A new failure after a save that succeeded is told again.
  ASSERT_TRUE(QDir().rename(package(), moved));
  write(QFile::encodeName(package()), "not a folder\n");
  // Any change to the shelf would do here; its purpose is to cause a save that fails while the
  // plain file is in the way.
  opened->shelf().remove(words);
  opened->shelfDidChange();
  EXPECT_EQ(alerts.shown.size(), 2u);
  ASSERT_TRUE(QFile::remove(package()));
  ASSERT_TRUE(QDir().rename(moved, package()));
}

// Side A names a child that the reader cannot turn into an entry, or a number that has no child.
// The save has to carry that number along, and must not give it to another entry, until the user
// picks a side A.
TEST_F(PackageSaveTest, AnEntryTheReaderLeftOutKeepsItsBytesAndItsSide) {
  // Side A is child 0, which each case creates in its own way, and side B is child 1, which is
  // always a good link to b.txt. The last two cases replace the record and keep child 0 readable.
  const QByteArray record = R"({"version":1,"aEntryIndex":0,"bEntryIndex":1,"bookmarks":[]})";
  write(path("caf\xe9.txt"), "a file whose name is Latin-1\n");
  struct Case {
    const char* name;
    std::function<void(const QByteArray& entry)> make;
    QByteArray record;
    bool childLeftOut = true;  // entry_0 is the child the reader skips
  };
  const std::vector<Case> cases{
      {"text that is not UTF-8", [](const QByteArray& entry) { write(entry, "caf\xe9\n"); }, record},
      {"a link to a file that is gone",
       [&](const QByteArray& entry) {
         ASSERT_EQ(::symlink(path("gone.txt").constData(), entry.constData()), 0);
       },
       record},
      {"a link to nowhere",
       [](const QByteArray& entry) {
         ASSERT_EQ(::symlink("/nonexistent/volume/a.txt", entry.constData()), 0);
       },
       record},
      {"a link to a Latin-1 name",
       [&](const QByteArray& entry) {
         ASSERT_EQ(::symlink(path("caf\xe9.txt").constData(), entry.constData()), 0);
       },
       record},
      {"a folder",
       [](const QByteArray& entry) {
         // A folder with something in it, so that the foreign() comparison below also covers the
         // contents: "entry_0/inside.txt" is not a name of the format's.
         ASSERT_EQ(::mkdir(entry.constData(), 0755), 0);
         write(entry + "/inside.txt", "inside\n");
       },
       record},
      {"a named pipe", [](const QByteArray& entry) { ASSERT_EQ(::mkfifo(entry.constData(), 0600), 0); },
       record},
      {"a side number with no child", [](const QByteArray& entry) { write(entry, "zero\n"); },
       R"({"version":1,"aEntryIndex":7,"bEntryIndex":1,"bookmarks":[]})", false},
      {"a negative side number", [](const QByteArray& entry) { write(entry, "zero\n"); },
       R"({"version":1,"aEntryIndex":-1,"bEntryIndex":1,"bookmarks":[]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the package at the same path, so the previous one has to be gone before
    // the mkdir below can succeed.
    QDir(package()).removeRecursively();
    ASSERT_EQ(::mkdir(QFile::encodeName(package()).constData(), 0755), 0);
    write(child("metadata.json"), c.record);
    c.make(child("entry_0"));
    ASSERT_EQ(::symlink(path("b.txt").constData(), child("entry_1").constData()), 0);
    write(child("entry_2"), "two");
    const Snapshot before = snapshot(package());
    // The number as the record states it: 0 for the children left out, and 7 or -1 for the two
    // cases without a matching child.
    const qint64 aIndex =
        QJsonDocument::fromJson(c.record).object().value(QLatin1String("aEntryIndex")).toInteger();

    ComparisonDocument* opened = open();
    ASSERT_TRUE(opened);
    opened->shelfDidChange();
    EXPECT_EQ(snapshot(package()), before) << "opening writes nothing";
    EXPECT_EQ(opened->shelf().bEntry(), file("b.txt"));

    // An unrelated change keeps side A where it was.
    opened->shelf().add({ShelfEntry::clipping(QStringLiteral("added"))});
    opened->shelfDidChange();
    const Snapshot saved = snapshot(package());
    // In the two remaining cases entry_0 is an ordinary clipping of the shelf, which a save may
    // write anew with another inode, so it is not held to its old node.
    if (c.childLeftOut) {
      EXPECT_EQ(saved.at("entry_0"), before.at("entry_0")) << "the child the reader left out is untouched";
      EXPECT_EQ(foreign(saved), foreign(before)) << "with what it holds";
    }
    EXPECT_EQ(recordOf(package()).value(QLatin1String("aEntryIndex")).toInteger(), aIndex);
    std::optional<ShelfData> read = ShelfData::read(package());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bEntry, file("b.txt"));
    EXPECT_TRUE(read->entries.contains(ShelfEntry::clipping(QStringLiteral("added"))));
    // If the added clipping were stored under the kept number, say as entry_0, the record would
    // suddenly name it as side A although nobody chose it.
    EXPECT_FALSE(read->entryNumbers.contains(aIndex)) << "no entry took the kept number";

    // Once the user chooses side A, the record names that entry.
    opened->shelf().setAEntry(ShelfEntry::clipping(QStringLiteral("added")));
    opened->shelfDidChange();
    read = ShelfData::read(package());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->aEntry, ShelfEntry::clipping(QStringLiteral("added")));
    if (c.childLeftOut) {
      EXPECT_EQ(snapshot(package()).at("entry_0"), before.at("entry_0"));
    }
    // Closes the document before the next case deletes the folder it was opened from.
    opened->close();
  }
}

// One ShelfPackage does all the saves, so each round meets the children of the round before. Going
// from six entries to none must remove them, and going back up must create them again.
TEST_F(PackageSaveTest, SavingAnyShelfReadsBackAsItAndKeepsTheRest) {
  // Generated shelves saved one after another into one package that also
  // holds a file of the user's and an entry child the reader leaves out.
  std::mt19937 random(20261227);
  // Pieces that a careless text conversion would alter: two kinds of line ending, characters of
  // two, three and four UTF-8 bytes, a NUL and a byte order mark. Joined at random, they can also
  // land at the start or end of a clipping.
  const std::vector<QString> pieces{
      QStringLiteral("a"),      QStringLiteral("\r\n"),   QStringLiteral("\n"),
      QStringLiteral("\u00E9"), QStringLiteral("\u4E2D"), QStringLiteral("\U0001F600"),
      QStringLiteral(" "),      QString(QChar(0)),        QStringLiteral("\uFEFF")};
  const std::vector<ShelfEntry> files{file("a.txt"), file("b.txt")};
  const auto anyEntry = [&] {
    if (random() % 3 == 0) return files[random() % files.size()];
    QString text;
    for (unsigned n = random() % 12; n > 0; --n) text += pieces[random() % pieces.size()];
    return ShelfEntry::clipping(text);
  };
  ASSERT_EQ(::mkdir(QFile::encodeName(package()).constData(), 0755), 0);
  write(child("notes.txt"), "mine\n");
  write(child("entry_1"), "caf\xe9\n");
  ShelfData start;
  // Tells the package by hand what a reader would report, namely that child 1 exists but is not
  // readable. This is what makes save() leave that number free.
  start.unreadableNumbers = {1};
  ShelfPackage kept(start);
  const Snapshot user = snapshot(package());

  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    QList<ShelfEntry> entries;
    for (unsigned n = random() % 7; n > 0; --n) entries.append(anyEntry());
    Shelf shelf(entries);
    if (!shelf.entries().isEmpty() && random() % 2)
      shelf.setAEntry(shelf.entries()[random() % shelf.entries().size()]);
    // Covers shelves with an empty side B, which must read back as empty and not be filled in by
    // the reader.
    if (random() % 4 == 0) shelf.setBEntry(std::nullopt);
    kept.save(shelf, package());

    const std::optional<ShelfData> read = ShelfData::read(package());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries, shelf.entries());
    EXPECT_EQ(read->aEntry, shelf.aEntry());
    EXPECT_EQ(read->bEntry, shelf.bEntry());
    EXPECT_EQ(read->unreadableNumbers, QList<std::int64_t>{1});
    const Snapshot now = snapshot(package());
    EXPECT_EQ(now.at("notes.txt"), user.at("notes.txt"));
    EXPECT_EQ(now.at("entry_1"), user.at("entry_1"));
    // The record, the unreadable child, the user's file and one child an entry.
    EXPECT_EQ(now.size(), std::size_t(shelf.entries().size()) + 3) << "nothing stale, nothing half-written";
  }
}

TEST(ShelfLoading, EachSideTakesThePackagesEntryOrOneOfTheShelfsOwnChoosing) {
  // Generated shelves, sides set by adding or directly (a paste on one side
  // leaves the other empty), saved and opened again into a fresh shelf.
  std::mt19937 random(20261229);
  QTemporaryDir folder;
  // Five possible letters make equal clippings frequent, both within a shelf and between the two
  // sides.
  const auto clipping = [&] { return ShelfEntry::clipping(QString(QChar(char16_t(u'a' + random() % 5)))); };
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    QList<ShelfEntry> entries;
    for (unsigned n = random() % 5; n > 0; --n) entries.append(clipping());
    Shelf shelf;
    // Four ways to reach a shelf: adding, which leaves the sides to the shelf, only B set before
    // inserting, only A set before inserting, and both set after inserting.
    switch (random() % 4) {
      case 0:
        shelf.add(entries);
        break;
      case 1:
        shelf.setBEntry(clipping());
        shelf.insert(entries, 0);
        break;
      case 2:
        shelf.setAEntry(clipping());
        shelf.insert(entries, 1);
        break;
      default:
        shelf.insert(entries, 0);
        shelf.setAEntry(clipping());
        shelf.setBEntry(clipping());
    }
    // A new path each round, because ShelfData::write() refuses to write over an existing package.
    const QString package = QDir(folder.path()).filePath(QString::number(round));
    ShelfData::write(shelf, package);
    const std::optional<ShelfData> read = ShelfData::read(package);
    ASSERT_TRUE(read);

    Shelf loaded;
    loaded.load(*read);
    EXPECT_EQ(loaded.entries(), shelf.entries());
    // A side stored in the package is taken as it is; an empty one gets the first entry that
    // differs from the other side. With entries b and c and only side B set, to b, side A should
    // load as c.
    EXPECT_EQ(loaded.aEntry(), shelf.aEntry() ? shelf.aEntry() : loaded.firstEntryOtherThan(loaded.bEntry()));
    EXPECT_EQ(loaded.bEntry(), shelf.bEntry() ? shelf.bEntry() : loaded.firstEntryOtherThan(loaded.aEntry()));
  }
}

TEST(PackageFileWriter, ReplacesAFileOrALinkWholeAndNeverAFolder) {
  QTemporaryDir folder;
  const QDir dir(folder.path());
  const QString target = dir.filePath(QStringLiteral("entry_0"));
  writePackageFile(target, QByteArray("first"));
  writePackageFile(target, PackageLink{QStringLiteral("/somewhere/else.txt")});
  EXPECT_EQ(QFile::symLinkTarget(target), QStringLiteral("/somewhere/else.txt"));
  // The path is a link at this moment. Reading "again" from a plain file shows that the link
  // itself was replaced and its destination not written to.
  writePackageFile(target, QByteArray("again"));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("again"));

  const QString mine = dir.filePath(QStringLiteral("entry_1"));
  ASSERT_TRUE(dir.mkdir(QStringLiteral("entry_1")));
  EXPECT_THROW(writePackageFile(mine, QByteArray("x")), PackageWriteError);
  EXPECT_TRUE(QFileInfo(mine).isDir());
  EXPECT_THROW(writePackageFile(dir.filePath(QStringLiteral("missing/entry_0")), QByteArray("x")),
               PackageWriteError);
  // The Hidden and System filters are needed for the check to mean something: without them a
  // temporary file with a leading dot, or a broken link, would not be listed.
  EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("entry_0"), QStringLiteral("entry_1")}))
      << "no temporary file is left behind";
}
