#include "GitKit/search/IndexState.h"
#include "GitKit/search/SearchIndexLocation.h"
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

using namespace vantry;
using vantry::test::ScopedCacheHome;

namespace {

const QString kCommitA = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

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
  QByteArray data(bytes, qsizetype(length));
  std::free(bytes);
  plist_free(root);
  return data;
}

OID randomOID(std::mt19937& random) {
  git_oid raw;
  for (unsigned char& byte : raw.id) byte = static_cast<unsigned char>(random() & 0xff);
  return OID(raw);
}

}  // namespace

TEST(SearchIndexLocationTests, HexEncodingWritesTwoDigitsPerByte) {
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
  ScopedCacheHome cache(notAFolder);
  EXPECT_FALSE(searchIndexRootDirectory());
  EXPECT_FALSE(indexFolder(QUrl::fromLocalFile(QStringLiteral("/tmp/repo"))));
  // Nothing was made relative to the current directory.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("com.quendar.vantry")));
}

TEST(IndexStateTests, RoundTripsGeneratedStates) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  std::mt19937 random(20261227);
  for (int i = 0; i < 60; ++i) {
    IndexState state;
    if (random() % 2) state.youngestCommit = randomOID(random);
    if (random() % 2) state.oldestCommit = randomOID(random);
    state.isExhausted = random() % 2;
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
  EXPECT_TRUE(bytes.startsWith("bplist00"));
  EXPECT_FALSE(bytes.contains("youngestCommit"));
  EXPECT_FALSE(bytes.contains("oldestCommit"));
  EXPECT_EQ(loadIndexState(path), IndexState());
}

TEST(IndexStateTests, InvalidFilesReadAsTheEmptyState) {
  const QByteArray a = kCommitA.toUtf8();
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const auto valid = [&](plist_t root) {
    plist_dict_set_item(root, "version", plist_new_uint(1));
    plist_dict_set_item(root, "isExhausted", plist_new_bool(1));
  };
  const std::vector<Case> cases = {
      {"version 2", binaryPlist([](plist_t root) {
         plist_dict_set_item(root, "version", plist_new_uint(2));
         plist_dict_set_item(root, "isExhausted", plist_new_bool(0));
       })},
      {"no isExhausted",
       binaryPlist([](plist_t root) { plist_dict_set_item(root, "version", plist_new_uint(1)); })},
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
      {"top level is an array", binaryPlist([](plist_t) {}).replace("\xd0", "\xa0")},
      {"no property list", "not a property list"},
      {"truncated", binaryPlist(valid).left(12)},
      {"empty file", QByteArray()},
  };
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    writeBytes(path, item.bytes);
    EXPECT_EQ(loadIndexState(path), IndexState());
    // Reading never deletes the file.
    EXPECT_TRUE(QFileInfo::exists(path));
  }
  EXPECT_EQ(loadIndexState(std::nullopt), IndexState());
  EXPECT_EQ(loadIndexState(folder.filePath(QStringLiteral("missing"))), IndexState());
}

TEST(IndexStateTests, ExtraKeysAndUpperCaseIdsAreRead) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("index-state"));
  writeBytes(path, binaryPlist([](plist_t root) {
               plist_dict_set_item(root, "version", plist_new_uint(1));
               plist_dict_set_item(root, "isExhausted", plist_new_bool(1));
               plist_dict_set_item(root, "youngestCommit",
                                   plist_new_string(kCommitA.toUpper().toUtf8().constData()));
               plist_dict_set_item(root, "somethingElse", plist_new_string("ignored"));
             }));
  IndexState expected;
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
  EXPECT_THROW(writeIndexState(IndexState(), std::nullopt), IndexError);
  EXPECT_EQ(loadIndexState(path), stored);
  // A folder where the file should be: the write fails and says so.
  EXPECT_ANY_THROW(writeIndexState(stored, folder.path()));
}
