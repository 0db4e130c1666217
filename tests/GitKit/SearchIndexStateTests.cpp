/*
 * Checks where the commit index keeps its files and how its state file is written and read. The
 * location tests point XDG_CACHE_HOME at temporary places and put links or a plain file where
 * folders should be. The state tests write states, or damaged bytes built by the helpers here, to
 * a temporary path and read them back; what can't be used must come back as the empty state.
 * Folder snapshots taken before and after show that files outside the index stay as they were.
 */
#include "GitKit/search/IndexState.h"
#include "GitKit/search/SearchIndexLocation.h"
#include "platform/FileWriter.h"
#include "tests/GitKit/SearchFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <functional>
#include <random>

#include <sys/stat.h>

using namespace vantry;
using vantry::test::DocumentsFolder;
using vantry::test::folderSnapshot;
using vantry::test::ScopedCacheHome;

namespace {

// Forty hexadecimal digits with letters among them, so that a change of case gives a different
// string and cutting one digit a wrong length.
const QString kCommitA = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// ASSERT_TRUE returns from this helper alone: a failed open marks the test as failed, but the
// caller runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A binary property list dictionary that `fill` populates.
QByteArray binaryPlist(const std::function<void(plist_t)>& fill) {
  plist_t root = plist_new_dict();
  fill(root);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  // QByteArray copies the bytes, so the library's buffer can be freed at once. Freeing the root
  // also frees the nodes that `fill` put into it.
  QByteArray data(bytes, qsizetype(length));
  std::free(bytes);
  plist_free(root);
  return data;
}

// A valid state as XML, with `extra` after its keys.
QByteArray xmlState(const QByteArray& extra = QByteArray()) {
  // `extra` lands inside the dictionary, so spaces only add size, while a key with its value adds
  // an entry.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>version</key><integer>" +
         QByteArray::number(IndexState::kCurrentVersion) + "</integer><key>isExhausted</key><true/>" + extra +
         "</dict></plist>\n";
}

QByteArray nestedXMLState(int depth) {
  return xmlState("<key>deep</key>" + QByteArray("<array>").repeated(depth) +
                  QByteArray("</array>").repeated(depth));
}

// Writes the low `size` bytes of `value`, highest first: 258 with a size of 4 gives 00 00 01 02,
// as the shift runs from 24 down to 0.
void appendBigEndian(QByteArray& bytes, quint64 value, int size) {
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xff));
}

// A valid state as a binary list written by hand, whose extra key "deep"
// holds arrays nested `depth` deep, each array the only element of the one
// before.
QByteArray nestedBinaryState(int depth) {
  // The format is a magic, the objects, a table of their offsets and a trailer that says where the
  // table is. Objects refer to each other by index in that table, here with 4-byte numbers.
  QByteArray bytes("bplist00");
  QList<quint64> offsets;
  // Notes the start of an object before appending it, so the order of the calls is the numbering:
  // the dictionary is 0, its keys are 1 to 3 and their values 4 to 6. Moving a call breaks the
  // references.
  const auto object = [&](const QByteArray& data) {
    offsets.append(quint64(bytes.size()));
    bytes.append(data);
  };
  // 0xd3 is a dictionary of three entries. All key references come first, then the values, so 1
  // pairs with 4, 2 with 5 and 3 with 6, the outermost array.
  QByteArray dictionary("\xd3");
  for (quint64 reference : {1, 2, 3, 4, 5, 6}) appendBigEndian(dictionary, reference, 4);
  object(dictionary);
  // The high half of the marker byte means ASCII text, the low half is its length: 7 for
  // "version", 11 for "isExhausted".
  object("\x57version");
  object("\x5bisExhausted");
  // Marker and text are separate literals because d and e are hexadecimal digits and would be
  // drawn into the escape.
  object(QByteArray("\x54") + "deep");
  // A one-byte integer, the version. It is a fixed 1 and must equal IndexState::kCurrentVersion
  // for this state to count as valid but for its nesting.
  object(QByteArray("\x10\x01", 2));
  object("\x09");
  for (int level = 0; level < depth; ++level) {
    QByteArray array("\xa1");
    // offsets.size() is the index this array is about to get, so + 1 names the object appended
    // next: the first array is 6 and refers to 7.
    appendBigEndian(array, quint64(offsets.size() + 1), 4);
    object(array);
  }
  // An empty array ends the chain and is what the last reference points to. With a depth of 0 it
  // is object 6 itself.
  object("\xa0");
  const auto table = quint64(bytes.size());
  // A level costs 9 bytes, 5 for its array and 4 here, so a depth of 1000 takes about 9 KB and a
  // million about 9 MB.
  for (quint64 offset : offsets) appendBigEndian(bytes, offset, 4);
  // The trailer has 32 bytes: six zeros, the size of an offset, the size of a reference, then in 8
  // bytes each the number of objects, the index of the root and the start of the table.
  bytes.append(QByteArray(6, '\0'));
  bytes.append(char(4));
  bytes.append(char(4));
  appendBigEndian(bytes, quint64(offsets.size()), 8);
  appendBigEndian(bytes, 0, 8);
  appendBigEndian(bytes, table, 8);
  return bytes;
}

// lstat examines the link itself, so a link with a missing target counts too. A path that can't be
// examined gives false.
bool isLink(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The generator comes by reference, so successive ids go on in one sequence, which a fixed seed
// repeats.
OID randomOID(std::mt19937& random) {
  git_oid raw;
  for (unsigned char& byte : raw.id) byte = static_cast<unsigned char>(random() & 0xff);
  return OID(raw);
}

}  // namespace

TEST(SearchIndexLocationTests, HexEncodingWritesTwoDigitsPerByte) {
  // The explicit length keeps the leading zero byte, at which a C string would end.
  const QByteArray bytes("\x00\xab\xff", 3);
  EXPECT_EQ(hexEncodedString(bytes), QStringLiteral("00abff"));
  EXPECT_EQ(hexEncodedString(bytes, HexEncodingOptions::upperCase), QStringLiteral("00ABFF"));
  EXPECT_EQ(hexEncodedString(QByteArray()), QString());
}

TEST(SearchIndexLocationTests, FoldersLieUnderTheCacheHomeAndFollowThePathText) {
  ScopedCacheHome cache;
  const std::optional<QString> root = searchIndexRootDirectory();
  ASSERT_TRUE(root);
  EXPECT_EQ(*root, cache.path() + QStringLiteral("/com.quendar.vantry/commit-index"));
  // The cache home starts out empty, so the call above must have made the folder.
  EXPECT_TRUE(QFileInfo(*root).isDir());

  const std::optional<QString> folder = indexFolder(QUrl::fromLocalFile(QStringLiteral("/tmp/repo")));
  ASSERT_TRUE(folder);
  // SHA-1 of "/tmp/repo".
  EXPECT_EQ(QFileInfo(*folder).fileName().size(), 40);
  EXPECT_EQ(QFileInfo(*folder).dir().path(), *root);
  EXPECT_NE(*folder, *indexFolder(QUrl::fromLocalFile(QStringLiteral("/tmp/Repo"))));
  EXPECT_FALSE(indexFolder(QUrl()));
}

TEST(SearchIndexLocationTests, NoUsableCacheFolderGivesNoIndexFolder) {
  QTemporaryDir scratch;
  const QString notAFolder = scratch.filePath(QStringLiteral("file"));
  writeBytes(notAFolder, "x");
  // With a regular file as the cache home no folder can be made below it. Both lookups must then
  // come back empty rather than choose another place.
  ScopedCacheHome cache(notAFolder);
  EXPECT_FALSE(searchIndexRootDirectory());
  EXPECT_FALSE(indexFolder(QUrl::fromLocalFile(QStringLiteral("/tmp/repo"))));
  // Nothing was made relative to the current directory.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("com.quendar.vantry")));
}

TEST(SearchIndexLocationTests, OurFoldersBelowTheCachesAreNeverMadeThroughALink) {
  struct Case {
    const char* name;
    QString linkName;
    bool usable;
  };
  const std::vector<Case> cases = {
      // Ours alone: the link goes as a link, and a folder takes its place.
      {"commit-index is a link", QStringLiteral("com.quendar.vantry/commit-index"), true},
      // It may hold more than the index: the index stays away.
      {"the bundle folder is a link", QStringLiteral("com.quendar.vantry"), false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScopedCacheHome cache;
    DocumentsFolder documents;
    // Both cases link to this folder, so an equal snapshot at the end shows that nothing was made,
    // changed or removed through the link.
    const auto before = folderSnapshot(documents.path());
    const QString link = cache.path() + QLatin1Char('/') + item.linkName;
    // Makes only the link's parent: the bundle folder in the first case, the existing cache home
    // in the second.
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(documents.path(), link));
    const std::optional<QString> root = searchIndexRootDirectory();
    EXPECT_EQ(root.has_value(), item.usable);
    if (root) {
      EXPECT_TRUE(isRealFolder(*root));
      EXPECT_TRUE(preparedIndexFolder(QUrl::fromLocalFile(QStringLiteral("/tmp/repo"))));
    }
    EXPECT_EQ(folderSnapshot(documents.path()), before);
  }
}

TEST(IndexStateTests, RoundTripsGeneratedStates) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  // A fixed seed gives the same 60 states on each run, so the iteration number in a failure is
  // enough to find the state.
  std::mt19937 random(20261227);
  for (int i = 0; i < 60; ++i) {
    IndexState state;
    // Each optional value is drawn separately, so present and absent ones mix. All rounds write to
    // one path, so a value left over from the round before would show.
    if (random() % 2) state.youngestCommit = randomOID(random);
    if (random() % 2) state.oldestCommit = randomOID(random);
    state.isExhausted = random() % 2;
    if (random() % 2) state.referencesDigest = randomOID(random).rawValue();
    writeIndexState(state, path);
    ASSERT_EQ(loadIndexState(path), state) << "iteration " << i;
  }
}

TEST(IndexStateTests, EmptyCommitsAreWrittenWithoutTheirKeys) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  writeIndexState(IndexState(), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The magic of a binary property list. Such a list stores ASCII keys as plain bytes, so the
  // searches below would find them.
  EXPECT_TRUE(bytes.startsWith("bplist00"));
  EXPECT_FALSE(bytes.contains("youngestCommit"));
  EXPECT_FALSE(bytes.contains("oldestCommit"));
  EXPECT_FALSE(bytes.contains("referencesDigest"));
  EXPECT_EQ(loadIndexState(path), IndexState());
}

TEST(IndexStateTests, InvalidFilesReadAsTheEmptyState) {
  const QByteArray a = kCommitA.toUtf8();
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The keys a usable state needs. Where a case calls this and adds one bad value, that value
  // alone must turn the whole file into the empty state.
  const auto valid = [&](plist_t root) {
    plist_dict_set_item(root, "version", plist_new_uint(IndexState::kCurrentVersion));
    plist_dict_set_item(root, "isExhausted", plist_new_bool(1));
  };
  // The array case takes an empty dictionary and swaps its marker 0xd0 for 0xa0, that of an empty
  // array. The truncated one keeps the 8 bytes of the magic and 4 more.
  const std::vector<Case> cases = {
      {"a later version", binaryPlist([](plist_t root) {
         // The version must match exactly: one above the current number and, in the next case, one
         // below it are both refused.
         plist_dict_set_item(root, "version", plist_new_uint(IndexState::kCurrentVersion + 1));
         plist_dict_set_item(root, "isExhausted", plist_new_bool(0));
       })},
      {"the version before", binaryPlist([](plist_t root) {
         plist_dict_set_item(root, "version", plist_new_uint(IndexState::kCurrentVersion - 1));
         plist_dict_set_item(root, "isExhausted", plist_new_bool(1));
       })},
      {"no isExhausted", binaryPlist([](plist_t root) {
         plist_dict_set_item(root, "version", plist_new_uint(IndexState::kCurrentVersion));
       })},
      {"no version",
       binaryPlist([](plist_t root) { plist_dict_set_item(root, "isExhausted", plist_new_bool(1)); })},
      {"version as text", binaryPlist([](plist_t root) {
         plist_dict_set_item(root, "version", plist_new_string("1"));
         plist_dict_set_item(root, "isExhausted", plist_new_bool(1));
       })},
      {"39 digits", binaryPlist([&](plist_t root) {
         valid(root);
         plist_dict_set_item(root, "youngestCommit", plist_new_string(a.left(39).constData()));
       })},
      {"digit outside hexadecimal", binaryPlist([&](plist_t root) {
         valid(root);
         plist_dict_set_item(root, "oldestCommit", plist_new_string((a.left(39) + "g").constData()));
       })},
      {"commit as integer", binaryPlist([&](plist_t root) {
         valid(root);
         plist_dict_set_item(root, "youngestCommit", plist_new_uint(7));
       })},
      {"digest in capitals", binaryPlist([&](plist_t root) {
         valid(root);
         // Capitals spoil the digest, though a commit id may have them, as
         // ExtraKeysAndUpperCaseIdsAreRead shows.
         plist_dict_set_item(root, "referencesDigest", plist_new_string(a.toUpper().constData()));
       })},
      {"digest of 39 digits", binaryPlist([&](plist_t root) {
         valid(root);
         plist_dict_set_item(root, "referencesDigest", plist_new_string(a.left(39).constData()));
       })},
      {"top level is an array", binaryPlist([](plist_t) {}).replace("\xd0", "\xa0")},
      {"no property list", "not a property list"},
      {"truncated", binaryPlist(valid).left(12)},
      {"empty file", QByteArray()},
  };
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // Opening for writing truncates the file, so nothing of the case before remains.
    writeBytes(path, item.bytes);
    EXPECT_EQ(loadIndexState(path), IndexState());
    // Reading never deletes the file.
    EXPECT_TRUE(QFileInfo::exists(path));
  }
  EXPECT_EQ(loadIndexState(std::nullopt), IndexState());
  EXPECT_EQ(loadIndexState(folder.filePath(QStringLiteral("missing"))), IndexState());
}

TEST(IndexStateTests, FilesThatCannotBeReadSafelyAreNeverParsed) {
  DocumentsFolder documents;
  IndexState stored;
  // Makes the state differ from the empty one; otherwise a reader that followed the link to it
  // would go unnoticed.
  stored.oldestCommit = OID::fromUnsafeRawValue(kCommitA);
  writeIndexState(stored, documents.filePath(QStringLiteral("state")));
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
  };
  // Nothing writes to the pipe, so an ordinary blocking open for reading would hang the test. The
  // oversized file is a valid state padded with 102400 spaces, so its size alone can rule it out.
  const std::vector<Case> cases = {
      {"link to a state elsewhere",
       [&](const QString& path) { QFile::link(documents.filePath(QStringLiteral("state")), path); }},
      {"named pipe", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
      {"folder",
       [](const QString& path) {
         QDir().mkdir(path);
         writeBytes(path + QStringLiteral("/inside"), "x");
       }},
      {"larger than the bound",
       [](const QString& path) { writeBytes(path, xmlState(QByteArray(100 * 1024, ' '))); }},
      // A million levels overflow the parser's stack; within the size bound
      // the nesting sits beside the keys of a usable state.
      {"binary nested a million deep",
       [](const QString& path) { writeBytes(path, nestedBinaryState(1000000)); }},
      {"binary nested within the size bound",
       [](const QString& path) { writeBytes(path, nestedBinaryState(1000)); }},
      {"XML nested a million deep", [](const QString& path) { writeBytes(path, nestedXMLState(1000000)); }},
      {"XML nested within the size bound",
       [](const QString& path) { writeBytes(path, nestedXMLState(100)); }},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // A new folder for each case, as a pipe, link or folder left at the path would be in the way
    // of the next.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("index-state"));
    item.make(path);
    const auto before = folderSnapshot(documents.path());
    // Taken after planting, so that it covers the planted item itself.
    const auto planted = folderSnapshot(folder.path());
    const IndexStateReading reading = readIndexState(path);
    EXPECT_EQ(reading.state, IndexState());
    // The reason tells these cases from a missing file, which also reads as the empty state but
    // gives none, as the end of this test checks.
    EXPECT_TRUE(reading.unusableBecause);
    EXPECT_EQ(loadIndexState(path), IndexState());
    // Reading moves nothing and changes nothing.
    EXPECT_EQ(folderSnapshot(folder.path()), planted);
    EXPECT_EQ(folderSnapshot(documents.path()), before);
  }
  // A state of our own and one written as XML still read.
  const IndexStateReading ours = readIndexState(documents.filePath(QStringLiteral("state")));
  EXPECT_EQ(ours.state, stored);
  EXPECT_FALSE(ours.unusableBecause);
  QTemporaryDir folder;
  writeBytes(folder.filePath(QStringLiteral("xml")), xmlState());
  IndexState exhausted;
  exhausted.isExhausted = true;
  EXPECT_EQ(loadIndexState(folder.filePath(QStringLiteral("xml"))), exhausted);
  EXPECT_FALSE(readIndexState(folder.filePath(QStringLiteral("missing"))).unusableBecause);
}

TEST(IndexStateTests, AStateIsNeverWrittenThroughALink) {
  DocumentsFolder documents;
  const auto before = folderSnapshot(documents.path());
  QTemporaryDir scratch;
  IndexState state;
  state.youngestCommit = OID::fromUnsafeRawValue(kCommitA);

  // A link in the folder's place: nothing is written.
  const QString linkedFolder = scratch.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(documents.path(), linkedFolder));
  // Followed through the link, this path would name the index-state file in the documents folder.
  EXPECT_THROW(writeIndexState(state, linkedFolder + QStringLiteral("/index-state")),
               platform::FileWriteError);
  EXPECT_EQ(folderSnapshot(documents.path()), before);

  // A link in the file's place is replaced, not followed.
  const QString path = scratch.filePath(QStringLiteral("index-state"));
  ASSERT_TRUE(QFile::link(documents.filePath(QStringLiteral("index-state")), path));
  writeIndexState(state, path);
  EXPECT_FALSE(isLink(path));
  EXPECT_EQ(loadIndexState(path), state);
  EXPECT_EQ(folderSnapshot(documents.path()), before);
}

TEST(IndexStateTests, ExtraKeysAndUpperCaseIdsAreRead) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  writeBytes(path, binaryPlist([](plist_t root) {
               plist_dict_set_item(root, "version", plist_new_uint(IndexState::kCurrentVersion));
               plist_dict_set_item(root, "isExhausted", plist_new_bool(1));
               plist_dict_set_item(root, "youngestCommit",
                                   plist_new_string(kCommitA.toUpper().toUtf8().constData()));
               plist_dict_set_item(root, "somethingElse", plist_new_string("ignored"));
             }));
  IndexState expected;
  // Stored in capitals and expected in small letters: reading must bring both to the same id.
  expected.youngestCommit = OID::fromUnsafeRawValue(kCommitA);
  expected.isExhausted = true;
  EXPECT_EQ(loadIndexState(path), expected);
}

TEST(IndexStateTests, WritingWithoutALocationThrowsAndTouchesNothing) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  IndexState stored;
  stored.oldestCommit = OID::fromUnsafeRawValue(kCommitA);
  writeIndexState(stored, path);
  // The state offered here differs from the stored one, so the load below would reveal a write.
  EXPECT_THROW(writeIndexState(IndexState(), std::nullopt), IndexError);
  EXPECT_EQ(loadIndexState(path), stored);
  // A folder where the file should be: the write fails and says so.
  EXPECT_ANY_THROW(writeIndexState(stored, folder.path()));
}
