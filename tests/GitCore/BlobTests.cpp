/*
 * Checks that a blob's contents are read, decoded, found and written out correctly, against known
 * bytes and git's own ids. The fixture commits the given bytes as one file and looks the blob up
 * by the id git reports. The tests read it as raw bytes under the repository's lock, as text, and
 * as UTF-8, which is absent when the bytes cannot be converted. Failures are expected as
 * exceptions, of libgit2's kind for lookups and the standard library's for writing.
 */
#include "GitCore/git/Blob.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "Utilities/TextEncoding.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantry;

namespace {

using vantry::test::S;

// The size is passed along because the samples contain zero bytes, where a plain C string would
// end.
QByteArray B(const char* bytes, qsizetype size) { return QByteArray(bytes, size); }

// A file that cannot be opened reads as empty, so a comparison proves something only when the
// expected bytes are not empty.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A repository holding one blob with `bytes`.
struct BlobFixture {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  std::optional<Blob> blob;

  explicit BlobFixture(const QByteArray& bytes) {
    repo.writeBytes(S("file"), bytes);
    repo.commitAll(S("one"));
    repository = Repository::make(repo.url(), false);
    blob = repository->blob(*OID::fromUnsafeRawValue(repo.git({S("rev-parse"), S("HEAD:file")})));
  }
};

}  // namespace

TEST(Blob, DecodesItsContent) {
  const QByteArray utf16 =
      B("\xFF\xFE"
        "h\0i\0",
        6);
  // The literal is split because the e of "e aussi" is a hex digit and would otherwise join the
  // escape before it. No mark names the encoding, so it has to be inferred from the text.
  const QByteArray latin1 = QByteArray(
                                "Le caf\xE9 est tr\xE8s bon, et la cr\xE8me br\xFBl\xE9"
                                "e aussi. ")
                                .repeated(4);
  struct Case {
    const char* name;
    QByteArray bytes;
    // The text loses a leading mark that the UTF-8 form keeps: FF FE h 0 i 0 gives hi here, but EF
    // BB BF h i below.
    QString text;
    QByteArray utf8;  // a leading mark is converted like any character
  };
  const std::vector<Case> cases = {
      {"empty", QByteArray(), QString(), QByteArray()},
      {"utf-8", QByteArray("gr\xC3\xBC\xC3\x9F\n"), S("gr\u00FC\u00DF\n"),
       QByteArray("gr\xC3\xBC\xC3\x9F\n")},
      {"utf-16 with mark", utf16, S("hi"), QByteArray("\xEF\xBB\xBFhi")},
      {"latin-1", latin1, QString::fromLatin1(latin1), QString::fromLatin1(latin1).toUtf8()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlobFixture f(c.bytes);
    ASSERT_TRUE(f.blob);
    EXPECT_EQ(f.blob->name(), S("[blob]"));
    EXPECT_EQ(f.repository->withLock([&] { return QByteArray(f.blob->unlockedData()); }), c.bytes);
    EXPECT_EQ(f.blob->text(), c.text);
    EXPECT_EQ(f.blob->utf8Data(), std::optional<QByteArray>(c.utf8));
  }
  BlobFixture empty{QByteArray()};
  EXPECT_TRUE(empty.blob->encoding().isUtf8());
}

TEST(Blob, UndecodableBytesFallBackToText) {
  // A UTF-16 mark followed by a cut-off character.
  const QByteArray bytes =
      B("\xFF\xFE"
        "A\0B",
        5);
  BlobFixture f(bytes);
  ASSERT_FALSE(f.blob->encoding().isUtf8());
  // The mark takes two bytes and the A two more, which leaves one byte, half a UTF-16 unit. The
  // conversion to UTF-8 gives up on it, while text() still returns something.
  EXPECT_FALSE(f.blob->utf8Data());
  const QString text = f.blob->text();
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(text, string(bytes).value_or(QString()));
}

TEST(Blob, DataIsAViewOfLibGit2sBuffer) {
  BlobFixture f(QByteArray("content\n"));
  f.repository->withLock([&] {
    const QByteArray data = f.blob->unlockedData();
    // Addresses are compared, not contents: the array wraps libgit2's memory without a copy, so it
    // must not outlive the blob object.
    EXPECT_EQ(static_cast<const void*>(data.constData()),
              git_blob_rawcontent(f.blob->libgitObject().object()));
  });
}

TEST(Blob, FindsBlobsByIndexEntryAndWorkingTree) {
  BlobFixture f(QByteArray("one\n"));
  const std::optional<IndexEntry> entry = f.repository->index()->entry(S("file"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(*f.repository->blob(*entry), *f.blob);

  f.repo.writeFile(S("new.txt"), S("fresh\n"));
  // The file is neither staged nor committed, so its contents are stored as a new object whose id
  // must match git's hash of the file.
  const std::optional<Blob> stored = f.repository->blobFromWorkingTree(S("new.txt"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->oid().rawValue(), f.repo.git({S("hash-object"), S("new.txt")}));
  EXPECT_EQ(stored->text(), S("fresh\n"));
  EXPECT_THROW(f.repository->blobFromWorkingTree(S("missing.txt")), LibGitError);

  // Capturing starts after the missing file above, so the count of one covers the failed lookup by
  // id alone.
  test::LogCapture log;
  EXPECT_THROW(f.repository->blob(OID::zero()), LibGitError);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
  EXPECT_THROW(f.blob->peeledCommit(), LibGitError) << "a blob leads to no commit";
}

TEST(Blob, WritesItsBytesAtomically) {
  const QByteArray bytes = B("a\0b\r\n", 5);
  BlobFixture f(bytes);
  const QString target = f.repo.filePath(S("out.bin"));
  // The old contents are longer than the five new bytes, so overwriting them in place without
  // truncating would leave a tail.
  f.repo.writeFile(S("out.bin"), S("older and longer contents"));
  f.blob->write(QUrl::fromLocalFile(target), S("out.bin"));
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(QDir(f.repo.path()).entryList({S("out.bin*")}, QDir::Files | QDir::Hidden),
            QStringList({S("out.bin")}))
      << "no temporary file is left beside it";

  EXPECT_THROW(f.blob->write(QUrl::fromLocalFile(f.repo.filePath(S("no/such/folder/out.bin"))), S("out.bin")),
               std::filesystem::filesystem_error);
}
