/*
 * Checks how diff, merge and history sessions are recorded as JSON files in folders and read back,
 * and that this file handling turns down odd input. Options give a session key and a session
 * folder; a record built from them is written there, found again by a later run with the same key,
 * and extended with that run's files. Merge and history sessions get a new folder for each
 * request, and a merge outcome goes into a status file beside the record. The fixture gives its
 * tests a sandbox, a temporary folder and an empty repository folder, so the order in which tests
 * run does not matter. Where bad input is tried, the tests expect either an empty result or a
 * HandoffError, depending on which reader is called.
 */
#include "handoff/DiffToolMetaData.h"
#include "handoff/DifftoolOptions.h"
#include "handoff/HandoffError.h"
#include "handoff/HistoryMetaData.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/MetadataFile.h"
#include "handoff/PrivateFolder.h"
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// Builds options with /dev/null on both sides by default, so a test that only needs a session key
// has no files to create. The second revision is fixed to absent, which the JSON test relies on
// when it expects no such key.
DifftoolOptions options(const QString& repo, std::optional<int32_t> pid = std::nullopt,
                        std::optional<QString> revspecA = std::nullopt,
                        const QString& local = QStringLiteral("/dev/null"),
                        const QString& remote = QStringLiteral("/dev/null"),
                        const QString& merged = QStringLiteral("m"), bool staged = false) {
  return DifftoolOptions(repo, pid, std::move(revspecA), std::nullopt, local, remote, merged, false, false,
                         staged, false);
}

// Runs the test with a private runtime folder of its own.
class SessionMetadata : public ::testing::Test {
 protected:
  // The canonical form is taken because paths are compared as text further down: a temporary
  // folder reached through a link would otherwise have two spellings. The repository folder is
  // made here, so tests can put files and links straight into it.
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    m_repo = QFileInfo(m_folder.path()).canonicalFilePath() + QStringLiteral("/app");
    QDir().mkpath(m_repo);
  }
  HandoffSandbox m_sandbox;
  QTemporaryDir m_folder;
  QString m_repo;
};

// The rendered text joins process id, repository and the two revisions with colons. A present
// value is wrapped in Optional(), with quotes for strings only, and an absent one becomes nil.
// This text is what gets hashed, so a change in its format moves the session to another folder.
TEST(DiffToolSession, RendersAndHashesTheSessionValues) {
  EXPECT_EQ(
      DiffToolSession::renderSessionValues(4242, QStringLiteral("/r"), QStringLiteral("main"), std::nullopt),
      QStringLiteral("Optional(4242):Optional(\"/r\"):Optional(\"main\"):nil"));
  EXPECT_EQ(
      DiffToolSession::renderSessionValues(std::nullopt, QStringLiteral("/r"), std::nullopt, std::nullopt),
      QStringLiteral("nil:Optional(\"/r\"):nil:nil"));
  // A quote, a backslash and a line feed each turn into two characters, so the result stays on one
  // line and a quote inside a value cannot be taken for the end of that value.
  EXPECT_EQ(
      DiffToolSession::renderSessionValues(-1, QStringLiteral("a\"b\\c\nd"), std::nullopt, std::nullopt),
      QStringLiteral("Optional(-1):Optional(\"a\\\"b\\\\c\\nd\"):nil:nil"));
  // Published FNV-1a test vectors.
  EXPECT_EQ(DiffToolSession::fnv1a64(QByteArray()), 0xcbf29ce484222325ULL);
  EXPECT_EQ(DiffToolSession::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(DiffToolSession::fnv1a64("foobar"), 0x85944171f73967e8ULL);

  const DifftoolOptions withoutPid = options(QStringLiteral("/r"));
  const DifftoolOptions withPid = options(QStringLiteral("/r"), 4242);
  // The key is the hash as a decimal number in text form. The hashed string holds no local, remote
  // or merged path, so runs for different files can land in the same session.
  EXPECT_EQ(withoutPid.sessionKey(),
            QString::number(DiffToolSession::fnv1a64("nil:Optional(\"/r\"):nil:nil")));
  // The process id takes part in the key, so the same repository gives separate sessions for
  // separate callers.
  EXPECT_NE(withoutPid.sessionKey(), withPid.sessionKey());
  EXPECT_EQ(withPid.metadataFilePath(), withPid.sessionFolderPath() + QStringLiteral("/.vantry-difftool"));
}

// Covers the forms a side path can arrive in: a file URL loses its scheme and its percent escapes,
// a relative path is joined to the working directory, and absolute paths, /dev/null among them,
// stay as they are.
TEST(DifftoolOptions, NormalisesSidePaths) {
  // Read at run time, since the result for the relative path depends on where the test program was
  // started.
  const QString cwd = QDir::currentPath();
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("file:///tmp/a%20b"), QStringLiteral("/tmp/a b")},
      {QStringLiteral("src/x.c"), cwd + QStringLiteral("/src/x.c")},
      {QStringLiteral("/dev/null"), QStringLiteral("/dev/null")},
      {QStringLiteral("/abs/y"), QStringLiteral("/abs/y")},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input.toStdString());
    EXPECT_EQ(normalizeDifftoolPath(input), expected);
  }
}

TEST_F(SessionMetadata, JsonRoundTripAndStrictDecoding) {
  // Has a process id and a first revision but no second one, so one record shows both present and
  // absent optional values.
  const DiffToolMetaData record(options(m_repo, 7, QStringLiteral("main")));
  const QByteArray json = MetadataFile::encode(record.toJson());
  EXPECT_FALSE(json.contains('\n'));
  EXPECT_TRUE(json.contains("\\/")) << "slashes are escaped";
  EXPECT_FALSE(json.contains("revspecB")) << "absent values are left out";
  const DiffToolMetaData back = DiffToolMetaData::fromJson(QJsonDocument::fromJson(json).object(), QString());
  EXPECT_EQ(back.toJson(), record.toJson());

  // Each pass removes one key from a fresh copy, so a missing throw points to that key alone. The
  // process id and the revisions are not in the list because a record may lack them.
  for (const char* key : {"useMergeBase", "unstaged", "staged", "isMerge", "entries", "repo"}) {
    SCOPED_TRACE(key);
    QJsonObject object = record.toJson();
    object.remove(QLatin1String(key));
    EXPECT_THROW(DiffToolMetaData::fromJson(object, QString()), HandoffError);
  }
  // 1.5 is a valid JSON number but no integer. It has to be refused, not cut down to 1, as a
  // changed id would belong to another session.
  QJsonObject wrongPid = record.toJson();
  wrongPid.insert(QStringLiteral("pid"), 1.5);
  EXPECT_THROW(DiffToolMetaData::fromJson(wrongPid, QString()), HandoffError);
}

TEST_F(SessionMetadata, ExistingAppendingAndUnreadableFiles) {
  const DifftoolOptions first = options(m_repo, 11, std::nullopt, QStringLiteral("/dev/null"),
                                        m_repo + QStringLiteral("/a"), m_repo + QStringLiteral("/a"));
  // Nothing has been written yet, and that is an ordinary answer here: no value and no exception.
  EXPECT_FALSE(DiffToolMetaData::existing(first).has_value());
  DiffToolMetaData record(first);
  record.writeToSessionFolder();
  EXPECT_TRUE(DiffToolMetaData::exists(QUrl::fromLocalFile(first.sessionFolderPath())));

  // Other flags, same session: one folder, the first run's flags stay.
  const DifftoolOptions second = options(m_repo, 11, std::nullopt, QStringLiteral("/dev/null"),
                                         m_repo + QStringLiteral("/b"), m_repo + QStringLiteral("/b"), true);
  // An assertion that stops the test, because the lookup below only finds the first run's record
  // if both runs share a folder.
  ASSERT_EQ(second.sessionFolderPath(), first.sessionFolderPath());
  const auto found = DiffToolMetaData::existing(second);
  ASSERT_TRUE(found.has_value());
  // The result holds the entry of the first run and that of the second, so two in all. The second
  // run asked for staged, yet the extended record keeps the first run's false.
  const DiffToolMetaData extended = found->appending(second);
  EXPECT_EQ(extended.entries().size(), 2u);
  EXPECT_FALSE(extended.staged());

  // With a damaged record, the lookup reports no session while the direct load throws, so callers
  // of the two have to handle the same file differently.
  writeFile(first.metadataFilePath(), "{not json");
  EXPECT_FALSE(DiffToolMetaData::existing(first).has_value());
  EXPECT_THROW(DiffToolMetaData::load(QUrl::fromLocalFile(first.sessionFolderPath())), HandoffError);
  // A URL that is not a local file simply counts as having no session.
  EXPECT_FALSE(DiffToolMetaData::exists(QUrl(QStringLiteral("https://example.com/x"))));
}

// A side file outside the repository is copied into the session folder; in the other cases the
// path comes back unchanged.
TEST_F(SessionMetadata, PreservesOnlySideFilesOutsideTheRepository) {
  writeFile(m_repo + QStringLiteral("/inside.txt"), "in");
  const QString sibling = m_repo + QStringLiteral("2");  // /…/app2 is not inside /…/app
  writeFile(sibling + QStringLiteral("/outside.txt"), "out");
  // By its text this path lies outside the repository, but it leads inside. No copy is expected,
  // so the decision has to follow the link and not just compare prefixes.
  QFile::link(m_repo + QStringLiteral("/inside.txt"), m_folder.path() + QStringLiteral("/link.txt"));
  const DifftoolOptions session = options(m_repo, 3);

  // When copied is false, the function must return the very path it was given, even an empty one
  // or one that does not exist.
  struct Case {
    const char* name;
    QString path;
    bool copied;
  };
  const std::vector<Case> cases = {
      {"missing side", QStringLiteral("/dev/null"), false},
      {"empty path", QString(), false},
      {"inside the repository", m_repo + QStringLiteral("/inside.txt"), false},
      {"link into the repository", m_folder.path() + QStringLiteral("/link.txt"), false},
      {"missing absolute path", m_folder.path() + QStringLiteral("/gone.txt"), false},
      {"sibling folder with the same prefix", sibling + QStringLiteral("/outside.txt"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString result = preserveDifftoolSideFile(c.path, session);
    if (!c.copied) {
      EXPECT_EQ(result, c.path);
      continue;
    }
    EXPECT_TRUE(result.startsWith(session.sessionFolderPath() + QStringLiteral("/outside.txt-")));
    // The name is "outside.txt-" with 12 characters plus a suffix of 36, so 48 in all. The
    // original name stays in front, where a reader can still recognise it.
    EXPECT_EQ(QFileInfo(result).fileName().size(), QStringLiteral("outside.txt-").size() + 36);
    EXPECT_EQ(readFile(result), "out");
  }
}

TEST_F(SessionMetadata, NewOptionsSinceAnEarlierRecord) {
  const QString a = m_repo + QStringLiteral("/a");
  const QString b = m_repo + QStringLiteral("/b");
  // Holds the single pair (a, a), written as remote and merged; the local side is /dev/null
  // throughout.
  DiffToolMetaData earlier(options(m_repo, 1, std::nullopt, QStringLiteral("/dev/null"), a, a));
  const DiffToolMetaData current =
      earlier.appending(options(m_repo, 1, std::nullopt, QStringLiteral("/dev/null"), a, a))
          .appending(options(m_repo, 1, std::nullopt, QStringLiteral("/dev/null"), b, b))
          .appending(options(m_repo, 1, std::nullopt, QStringLiteral("/dev/null"), a, b));

  // Four pairs went in: (a, a) twice, then (b, b) and (a, b). Three come out, in the order they
  // were first added, so the repeated pair counts once.
  const auto all = current.newOptions(std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].remote(), a);
  EXPECT_EQ(all[1].remote(), b);
  EXPECT_EQ(all[2].merged(), b) << "a pair that differs only in merged is new";
  // The earlier record already has (a, a), which leaves (b, b) and (a, b). This also shows that
  // appending gave back a new record and left the earlier one with its one entry.
  EXPECT_EQ(current.newOptions(earlier).size(), 2u);
  EXPECT_TRUE(current.newOptions(current).empty());
}

TEST_F(SessionMetadata, MergeAndHistoryRequests) {
  const MergeToolMetaData first = MergeToolMetaData::create(m_repo, m_repo + QStringLiteral("/f.txt"));
  const MergeToolMetaData second = MergeToolMetaData::create(m_repo, m_repo + QStringLiteral("/f.txt"));
  // Two requests for the same file must not share a folder, or the outcome of one would be taken
  // for the outcome of the other.
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(QFileInfo(first.path()).fileName().size(), 36);
  EXPECT_EQ(QFileInfo(first.path()).fileName(), QFileInfo(first.path()).fileName().toUpper());
  EXPECT_EQ(MergeToolMetaData::load(QUrl::fromLocalFile(first.path())), first);

  // The outcome goes into the folder the session was read from, never into
  // a folder that the file names.
  const QString elsewhere = m_folder.path() + QStringLiteral("/elsewhere");
  QDir().mkpath(elsewhere);
  // Overwrites the record with one whose path entry points to another folder, to see which of the
  // two the loader believes.
  MetadataFile::writeAtomically(
      first.path() + QStringLiteral("/.vantry-mergetool"),
      MetadataFile::encode(MergeToolMetaData(m_repo, QStringLiteral("f"), elsewhere).toJson()));
  const MergeToolMetaData loaded = MergeToolMetaData::load(QUrl::fromLocalFile(first.path()));
  EXPECT_EQ(loaded.path(), first.path());
  // The status is stored as plain decimal text without a line feed, so -3 becomes the two
  // characters "-3".
  loaded.writeStatus(-3);
  EXPECT_EQ(readFile(first.path() + QStringLiteral("/status")), "-3");
  EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/status")));

  // Stands for a session whose folder was cleared away before the outcome came in. Writing must
  // return quietly and must not make the folder again.
  QDir(second.path()).removeRecursively();
  EXPECT_NO_THROW(second.writeStatus(0)) << "a removed session folder is no error";
  EXPECT_FALSE(QFileInfo::exists(second.path()));

  const HistoryMetaData history = HistoryMetaData::create(m_repo, m_repo + QStringLiteral("/h.txt"));
  EXPECT_TRUE(HistoryMetaData::exists(QUrl::fromLocalFile(history.path())));
  EXPECT_EQ(HistoryMetaData::load(QUrl::fromLocalFile(history.path())), history);
}

// A link that stands where a metadata or status file goes is replaced by the
// new file; the file it points to is never written.
TEST_F(SessionMetadata, WritesReplaceALinkAtTheirPath) {
  const QString victim = m_folder.path() + QStringLiteral("/victim.txt");
  const MergeToolMetaData merge = MergeToolMetaData::create(m_repo, m_repo + QStringLiteral("/f.txt"));
  const DiffToolMetaData difftool(options(m_repo, 5));
  // The links are placed before the first write, so the session folder has to exist by now.
  PrivateFolder::ensureSubfolder(difftool.sessionFolderPath());

  // Each case pairs a path with the call that writes to it and the bytes that must be there
  // afterwards.
  struct Case {
    const char* name;
    QString path;
    std::function<void()> write;
    QByteArray expected;
  };
  const std::vector<Case> cases = {
      {"status file", merge.statusPath(), [&] { merge.writeStatus(-1); }, "-1"},
      {"difftool metadata", difftool.metadataFilePath(), [&] { difftool.writeToSessionFolder(); },
       MetadataFile::encode(difftool.toJson())},
      {"any metadata file", merge.path() + QStringLiteral("/.vantry-mergetool"),
       [&] { MetadataFile::writeAtomically(merge.path() + QStringLiteral("/.vantry-mergetool"), "{}"); },
       "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(victim, "untouched");
    // Creating the merge session already wrote its metadata file, and a link cannot be made over
    // an existing file. Where nothing is there yet, the failed removal does no harm.
    QFile::remove(c.path);
    ASSERT_TRUE(QFile::link(victim, c.path));
    c.write();
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_FALSE(QFileInfo(c.path).isSymLink());
    EXPECT_EQ(readFile(c.path), c.expected);
  }
  // Hidden is needed to list names that begin with a dot, and System to list links that lead
  // nowhere. Without them a leftover of either kind would go unnoticed.
  const QStringList leftovers = QDir(merge.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  EXPECT_EQ(leftovers, (QStringList{QStringLiteral(".vantry-mergetool"), QStringLiteral("status")}))
      << "no temporary file stays behind";
}

// The throwing and the non-throwing reads of each kind agree on every file,
// and the thrown error names the key that failed.
TEST_F(SessionMetadata, LoadAndTryLoadAgree) {
  const QString folder = m_folder.path() + QStringLiteral("/session");
  QDir().mkpath(folder);
  const QUrl url = QUrl::fromLocalFile(folder);
  // The failed key has three states: null means the file decodes, an empty string means it fails
  // with no key to name, and other text must appear in the error.
  struct Case {
    const char* name;
    const char* file;
    QByteArray contents;
    const char* failedKey;  // null when the file decodes
  };
  // The good difftool record leaves out both revisions, so these are optional. The process id
  // 2147483648 is one more than a signed 32-bit integer can hold and must fail rather than wrap to
  // a negative number.
  const std::vector<Case> cases = {
      {"difftool", ".vantry-difftool",
       R"({"repo":"/r","pid":3,"useMergeBase":false,"unstaged":true,"staged":false,"isMerge":false,)"
       R"("entries":[{"local":"a","remote":"b","merged":"c"}]})",
       nullptr},
      {"difftool entry without merged", ".vantry-difftool",
       R"({"repo":"/r","useMergeBase":false,"unstaged":true,"staged":false,"isMerge":false,)"
       R"("entries":[{"local":"a","remote":"b"}]})",
       "merged"},
      {"difftool entry not an object", ".vantry-difftool",
       R"({"repo":"/r","useMergeBase":false,"unstaged":true,"staged":false,"isMerge":false,"entries":[1]})",
       "entries"},
      {"difftool pid out of range", ".vantry-difftool",
       R"({"repo":"/r","pid":2147483648,"useMergeBase":false,"unstaged":true,"staged":false,)"
       R"("isMerge":false,"entries":[]})",
       "pid"},
      {"difftool not an object", ".vantry-difftool", "[1,2]", ""},
      {"mergetool", ".vantry-mergetool", R"({"repo":"/r","fileToMerge":"/r/f","path":"/x"})", nullptr},
      {"mergetool without file", ".vantry-mergetool", R"({"repo":"/r","path":"/x"})", "fileToMerge"},
      {"mergetool repo of the wrong type", ".vantry-mergetool", R"({"repo":1,"fileToMerge":"f","path":"/x"})",
       "repo"},
      {"history", ".vantry-history", R"({"repo":"/r","historyFile":"/r/h","path":"/x"})", nullptr},
      {"history without path", ".vantry-history", R"({"repo":"/r","historyFile":"/r/h"})", "path"},
      {"history not JSON", ".vantry-history", "{\"repo\":", ""},
  };
  // Generic in both readers, because each kind of record returns its own type. The two calls see
  // the same file, so a difference between them is a difference in the readers.
  auto check = [&](auto load, auto tryLoad, const Case& c) {
    const bool decodes = c.failedKey == nullptr;
    EXPECT_EQ(tryLoad(url).has_value(), decodes);
    try {
      load(url);
      // Reached only when the load did not throw. An exception of another type is not caught here
      // and fails the test by itself.
      EXPECT_TRUE(decodes);
    } catch (const HandoffError& error) {
      EXPECT_FALSE(decodes);
      if (c.failedKey && *c.failedKey) {
        // The key is looked for with its double quotes, so "path" is not matched by a longer word
        // that merely contains it.
        EXPECT_TRUE(error.description().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.failedKey))))
            << error.what();
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from an empty folder, so a record of another kind from the case before cannot be read
    // by mistake.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    writeFile(folder + QLatin1Char('/') + QLatin1String(c.file), c.contents);
    const QString file = QLatin1String(c.file);
    if (file == QLatin1String(".vantry-difftool")) {
      check(&DiffToolMetaData::load, &DiffToolMetaData::tryLoad, c);
    } else if (file == QLatin1String(".vantry-mergetool")) {
      check(&MergeToolMetaData::load, &MergeToolMetaData::tryLoad, c);
    } else {
      check(&HistoryMetaData::load, &HistoryMetaData::tryLoad, c);
    }
  }
  // Here the folder itself is gone, and the two readers must still agree: one gives no value, the
  // other throws.
  QDir(folder).removeRecursively();
  EXPECT_FALSE(DiffToolMetaData::tryLoad(url).has_value()) << "a missing file";
  EXPECT_THROW(DiffToolMetaData::load(url), HandoffError);
}

// Only a regular file of a bounded size is read; anything else is an error
// at once, never a wait on the file.
TEST_F(SessionMetadata, ReadsOnlyRegularFiles) {
  const QString folder = m_folder.path() + QStringLiteral("/session");
  const QString file = folder + QStringLiteral("/.vantry-mergetool");
  const QString target = m_folder.path() + QStringLiteral("/target");
  // The contents are a complete merge record, so a refusal below comes from the kind or size of
  // the file and not from what it says.
  writeFile(target, R"({"repo":"/r","fileToMerge":"/r/f","path":"/x"})");
  struct Case {
    const char* name;
    // Returns nothing, as the ASSERT macros can only be used in a function without a return value.
    std::function<void()> make;
    QString reason;  // empty when the file is read
  };
  const std::vector<Case> cases = {
      {"a regular file", [&] { QFile::copy(target, file); }, QString()},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
       QStringLiteral("it is not a regular file")},
      {"a folder", [&] { QDir().mkpath(file); }, QStringLiteral("it is not a regular file")},
      {"a link to a regular file", [&] { QFile::link(target, file); },
       QStringLiteral("it is a symbolic link")},
      {"a file beyond the bound",
       [&] {
         // The copy keeps its valid start and is then stretched to 65 MiB, one more than the
         // bound, so the size alone has to cause the refusal.
         QFile::copy(target, file);
         QFile(file).resize(qint64(65) << 20);  // sparse: no disk space used
       },
       QStringLiteral("it is larger than 64 MiB")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    c.make();
    // Opening a pipe for reading can block until a writer comes. On a thread of its own, such a
    // read shows up as a timeout instead of hanging the whole run.
    auto reading = std::async(std::launch::async, [&] {
      QString problem;
      const bool read = MetadataFile::tryRead(file, &problem).has_value();
      return std::pair(read, problem);
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Lets a reader stuck on the pipe go before the test fails.
      ::close(::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK));
      // FAIL leaves the function, and the future from std::async waits in its destructor for the
      // thread to end. A reader still blocked at that point would keep the test from ever
      // finishing.
      FAIL() << "the read waited on the file";
    }
    const auto [wasRead, problem] = reading.get();
    EXPECT_EQ(wasRead, c.reason.isEmpty()) << problem.toStdString();
    if (!c.reason.isEmpty()) {
      EXPECT_EQ(problem, QStringLiteral("Could not read %1: %2").arg(file, c.reason));
    }
    // The reader for merge records must accept exactly the files that the plain read accepts.
    EXPECT_EQ(MergeToolMetaData::tryLoad(QUrl::fromLocalFile(folder)).has_value(), c.reason.isEmpty());
  }
}

// Besides two known values, this tries one number beyond each of them: 1 and -4 give no result
// instead of being forced into the enumeration.
TEST_F(SessionMetadata, ResultRawValues) {
  EXPECT_EQ(MergeToolMetaData::resultFromRawValue(-3), MergeToolMetaData::Result::didNotResolve);
  EXPECT_EQ(MergeToolMetaData::resultFromRawValue(0), MergeToolMetaData::Result::ok);
  EXPECT_FALSE(MergeToolMetaData::resultFromRawValue(1).has_value());
  EXPECT_FALSE(MergeToolMetaData::resultFromRawValue(-4).has_value());
}

TEST_F(SessionMetadata, PrivateFolderIsCheckedBeforeUse) {
  const QString folder = PrivateFolder::ensure();
  struct stat info {};
  // lstat looks at the entry itself, so a link in this place would not pass for the folder it
  // leads to.
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::chmod(QFile::encodeName(folder).constData(), 0755);
  // Called for a folder that already exists: the call has to check and repair its mode, not just
  // create it when it is missing.
  PrivateFolder::ensure();
  ::lstat(QFile::encodeName(folder).constData(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "a widened folder of ours is narrowed again";

  // The real folder must go first, because the link takes over its name.
  QDir(folder).removeRecursively();
  const QString target = m_folder.path() + QStringLiteral("/target");
  QDir().mkpath(target);
  ASSERT_TRUE(QFile::link(target, folder));
  EXPECT_THROW(PrivateFolder::ensure(), HandoffError) << "a link in its place is refused";
  // Creating a session goes through the same check, so it fails too instead of making its folder
  // at the link's target.
  EXPECT_THROW(MergeToolMetaData::create(m_repo, QStringLiteral("f")), HandoffError);
  EXPECT_TRUE(QDir(target).isEmpty());
  // Takes away the link and not its target, so that no link is left at the private folder's path
  // when the fixture is torn down.
  QFile::remove(folder);
}

}  // namespace
