/*
 * Tests that open comparison documents by URL through one document controller and check what they
 * show against a small real repository. The shared fixture builds the commits, and its open helper
 * turns a link or session folder into a typed document whose repository has loaded. Diff-link
 * tests then check sides, labels, paths and alerts, while difftool tests first write a session
 * folder to disk and open that folder. Results that arrive later are waited for by pumping the
 * main loop, so a check placed straight after a call relies on that call having answered before it
 * returned. The last tests cover the open panel and the release of a closed window.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2DifftoolDocument.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "handoff/DiffToolMetaData.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "platform/ui/document/WindowController.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <deque>

using namespace vantry;
using test::pumpMainUntil;

namespace {

// Three commits: a.txt changes twice, b.txt is added by the second, and
// a branch "side" stays on the first.
class ComparisonDocuments : public test::GitRepositoryFixture {
 protected:
  // The base set-up runs first because the writes and commits need its repository. Afterwards
  // HEAD~2 is first, HEAD~1 is second and HEAD is third, so a.txt reads "one", "two" and "three"
  // in turn. The tests rely on these positions.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\n");
    first = commitAll();
    // The branch has to be created before the second commit, since git starts it at the current
    // HEAD; made later, it would no longer name first.
    git({QStringLiteral("branch"), QStringLiteral("side")});
    write(QStringLiteral("a.txt"), "two\n");
    write(QStringLiteral("b.txt"), "new\n");
    second = commitAll();
    write(QStringLiteral("a.txt"), "three\n");
    third = commitAll();
  }

  // Opens `url` through the kit's controller and waits for its repository.
  template <typename T>
  T* open(const QUrl& url, bool* alreadyOpen = nullptr) {
    // The pointer is read as soon as openDocument returns, so the helper depends on the callback
    // running during that call. If it ran later, the caller would get null and the callback would
    // write to locals that are gone.
    platform::ui::Document* opened = nullptr;
    controller.openDocument(url, false, [&](platform::ui::Document* document, bool already, auto error) {
      opened = document;
      if (alreadyOpen) *alreadyOpen = already;
      if (error) ADD_FAILURE() << error->message().toStdString();
    });
    // The cast gives null both for a failed open and for a document of another class, so callers
    // assert on the result before they use it.
    auto* typed = qobject_cast<T*>(opened);
    if (!typed) return nullptr;
    // Opening returns before the repository is there. A timeout is recorded as a failure but the
    // document is still returned, so the test goes on without a repository in that case.
    EXPECT_TRUE(pumpMainUntil([&] { return typed->repositoryController()->repository() != nullptr; }));
    return typed;
  }

  // The order of these members matters: the folder must exist before defaults names a file in it,
  // and defaults before the controller that takes it. Destruction runs the other way, so the
  // installation ends first and the folder goes last.
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  QString first, second, third;
};

// Seven characters is the length at which the expected subtitles show a full commit id.
QString sha7(const QString& sha) { return sha.left(7); }

}  // namespace

TEST_F(ComparisonDocuments, ADiffLinkOpensOnItsRepositoryAndRemembersTheLink) {
  const QUrl link = *diffLink(root, QStringLiteral("HEAD~1"), QStringLiteral("HEAD"), {});
  // Starts as true so that the false expected below can only come from the callback having written
  // it.
  bool alreadyOpen = true;
  auto* document = open<Keel2DiffDocument>(link, &alreadyOpen);
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(alreadyOpen);
  EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(root));
  EXPECT_EQ(document->keel2URL(), link);
  // The lookup is by the link, although the document's fileUrl is the repository folder. Two links
  // into one repository therefore stay distinct.
  EXPECT_EQ(controller.existingDocument(link), document);

  EXPECT_EQ(open<Keel2DiffDocument>(link, &alreadyOpen), document) << "the same link again";
  EXPECT_TRUE(alreadyOpen);
  const QUrl other = *diffLink(root, QStringLiteral("main"), std::nullopt, {});
  auto* another = open<Keel2DiffDocument>(other, &alreadyOpen);
  EXPECT_NE(another, document) << "another link of the same repository is another document";
  EXPECT_FALSE(alreadyOpen);

  // Installed before the failing opens, so an alert raised by the controller itself would be
  // recorded and fail the emptiness check below.
  test::ScriptedAlerts alerts;
  for (const QUrl& missing :
       {*diffLink(root + QStringLiteral("/gone"), QStringLiteral("HEAD"), std::nullopt, {}),
        universalLinkComponents(QStringLiteral("merge"), path(QStringLiteral("a.txt")))}) {
    SCOPED_TRACE(missing.toString().toStdString());
    // Declared inside the loop, so an error from the first link cannot satisfy the check for the
    // second.
    std::optional<platform::ui::DocumentError> failure;
    controller.openDocument(missing, false, [&](platform::ui::Document* opened, bool, auto error) {
      EXPECT_EQ(opened, nullptr);
      failure = error;
    });
    ASSERT_TRUE(failure) << "no repository folder: the caller hears why";
    EXPECT_FALSE(failure->isCancellation());
  }
  EXPECT_TRUE(alerts.shown.empty()) << "the caller presents it, once";
  // The two are the first link's document and the "main" one: opening the first link again added
  // none, and neither did the two failures.
  EXPECT_EQ(controller.documents().size(), 2u);
}

TEST_F(ComparisonDocuments, ADiffLinkSelectsItsRevisionsAndPaths) {
  struct Case {
    const char* name;
    std::optional<QString> revspecA, revspecB;
    QStringList paths;
    // Holds one entry per selected changeset in order, so a comparison with a single side has a
    // single entry.
    std::vector<QString> sides;  // commit ids, "working copy"
    QStringList pathspec;
    std::optional<QString> subtitle;
    // Mirrors the last argument of diffLink. When true, the words before the paths are meant as
    // revisions only, so a path need not exist: gone.txt is accepted as a filter.
    bool separated = false;
  };
  const QString workingCopy = QStringLiteral("working copy");
  // The second word may be a revision or a path. With "main" and "a.txt", the latter joins b.txt
  // in the filter and the sides become third and the working copy. A subtitle is expected only
  // where both words are revisions, and a full id is shortened in it while a branch name is kept.
  const std::vector<Case> cases = {
      {"a revision and the working copy",
       QStringLiteral("main"),
       std::nullopt,
       {},
       {third, workingCopy},
       {},
       std::nullopt},
      {"two revisions",
       QStringLiteral("HEAD~1"),
       QStringLiteral("HEAD"),
       {},
       {second, third},
       {},
       QStringLiteral("HEAD~1 \u27F7 HEAD")},
      {"a full id and a branch",
       first,
       QStringLiteral("main"),
       {},
       {first, third},
       {},
       sha7(first) + QStringLiteral(" \u27F7 main")},
      {"a revision and paths",
       QStringLiteral("main"),
       QStringLiteral("a.txt"),
       {QStringLiteral("b.txt")},
       {third, workingCopy},
       {QStringLiteral("a.txt"), QStringLiteral("b.txt")},
       std::nullopt},
      {"a path alone",
       QStringLiteral("a.txt"),
       std::nullopt,
       {},
       {workingCopy},
       {QStringLiteral("a.txt")},
       std::nullopt},
      {"two revisions and a path that is gone, after \"--\"",
       QStringLiteral("HEAD~1"),
       QStringLiteral("HEAD"),
       {QStringLiteral("gone.txt")},
       {second, third},
       {QStringLiteral("gone.txt")},
       QStringLiteral("HEAD~1 \u27F7 HEAD"),
       true},
      {"only a second revision",
       std::nullopt,
       QStringLiteral("side"),
       {},
       {workingCopy, first},
       {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* document = open<Keel2DiffDocument>(*diffLink(root, c.revspecA, c.revspecB, c.paths, c.separated));
    ASSERT_NE(document, nullptr);
    std::vector<QString> sides;
    // A changeset without a commit stands for the working copy, so the commit pointer is tested
    // before its id is read.
    for (const Changeset& side : document->selectedChangesets())
      sides.push_back(side.commit() ? side.commit()->oid().rawValue() : workingCopy);
    EXPECT_EQ(sides, c.sides);
    EXPECT_EQ(document->pathspec(), c.pathspec);
    EXPECT_EQ(document->subtitle(), c.subtitle);
    EXPECT_EQ(document->diffContext(), DiffContext::commit);
    // Closing here keeps the documents of earlier cases from staying open in the controller while
    // later ones run.
    document->close();
  }
}

// Words that name nothing to compare are said in an alert, and no window
// opens.
TEST_F(ComparisonDocuments, ADiffLinkWithAWrongWordSaysWhichAndOpensNothing) {
  // An uncommitted file with the branch's name makes the word "side" fit both a revision and a
  // path, which the fourth case needs.
  write(QStringLiteral("side"), "notes\n");
  struct Case {
    const char* name;
    std::optional<QString> revspecA, revspecB;
    QStringList paths;
    bool separated;
    QString named;
  };
  // An empty QString inside the optional is a word that was given but is blank, unlike nullopt,
  // which is no word at all. Its alert must therefore contain a pair of quotation marks with
  // nothing between them.
  const std::vector<Case> cases = {
      {"an unknown name", QStringLiteral("nosuch"), std::nullopt, {}, false, QStringLiteral("nosuch")},
      {"a revision and an unknown name",
       QStringLiteral("main"),
       QStringLiteral("gone.txt"),
       {},
       false,
       QStringLiteral("gone.txt")},
      {"an empty second word", QStringLiteral("main"), QString(), {}, false, QString()},
      {"a name both a revision and a file",
       QStringLiteral("side"),
       std::nullopt,
       {},
       false,
       QStringLiteral("side")},
      {"an unknown revision before \"--\"",
       QStringLiteral("nosuch"),
       std::nullopt,
       {QStringLiteral("a.txt")},
       true,
       QStringLiteral("nosuch")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder for each case makes front() the alert of this case and not of an earlier
    // one.
    test::ScriptedAlerts alerts;
    const std::size_t before = controller.documents().size();
    // The callback is ignored because the wrong word is reported through an alert, which may come
    // only after the main loop has run.
    controller.openDocument(*diffLink(root, c.revspecA, c.revspecB, c.paths, c.separated), false,
                            [](platform::ui::Document*, bool, auto) {});
    ASSERT_TRUE(pumpMainUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_TRUE(alerts.shown.front().informativeText.contains(QChar(0x201C) + c.named + QChar(0x201D)))
        << alerts.shown.front().informativeText.toStdString();
    // The document may still be listed when the alert appears, so the count is waited for instead
    // of compared at once.
    EXPECT_TRUE(pumpMainUntil([&] { return controller.documents().size() == before; }));
  }
}

TEST_F(ComparisonDocuments, SwappingADiffExchangesTheSidesAndTheirLabels) {
  // Starts with first on the left and main, which is third, on the right. After the swap the left
  // side is third and the subtitle reads main before the shortened id.
  auto* document = open<Keel2DiffDocument>(*diffLink(root, first, QStringLiteral("main"), {}));
  ASSERT_NE(document, nullptr);
  int changes = 0;
  // Connected after opening, so signals sent while the document loaded are not counted and the
  // swap alone must give exactly one.
  QObject::connect(document, &Keel2DiffDocument::subtitleChanged, [&] { ++changes; });
  document->swapSides();
  EXPECT_EQ(document->firstChangeset()->commit()->oid().rawValue(), third);
  EXPECT_EQ(document->subtitle(), QStringLiteral("main \u27F7 ") + sha7(first));
  EXPECT_EQ(changes, 1);

  auto* oneSided = open<Keel2DiffDocument>(*diffLink(root, QStringLiteral("side"), std::nullopt, {}));
  ASSERT_NE(oneSided, nullptr);
  // The commit moves to the second place and the working copy to the first, yet the label stays in
  // revspecA. Code that reads the label after a swap cannot assume it belongs to the first side.
  oneSided->swapSides();
  EXPECT_EQ(oneSided->secondChangeset()->commit()->oid().rawValue(), first);
  EXPECT_EQ(oneSided->revspecA(), QStringLiteral("side")) << "one label has nothing to change places with";
}

TEST_F(ComparisonDocuments, TheTextsOfADiffAreTheShownFileAtBothRevisions) {
  auto* document = open<Keel2DiffDocument>(
      *diffLink(root, QStringLiteral("HEAD~2"), QStringLiteral("HEAD"), {QStringLiteral("a.txt")}));
  ASSERT_NE(document, nullptr);
  // The texts are those of the selected file, so the selection has to settle on a.txt before they
  // are requested.
  ASSERT_TRUE(pumpMainUntil([&] {
    return document->selectedRelativePaths().value(DiffContext::commit) ==
           QStringList{QStringLiteral("a.txt")};
  }));
  std::shared_ptr<const Keel2AttributedStringsProvider> provider;
  // Kept apart from the pointer so that an answer carrying null is told from no answer yet: the
  // first fails at the null check, the second at the wait.
  bool answered = false;
  document->attributedStringsProvider(false, [&](auto result) {
    provider = std::move(result);
    answered = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  ASSERT_NE(provider, nullptr);
  // HEAD~2 holds "one" and HEAD holds "three"; the "two" of the commit between them belongs to
  // neither side.
  EXPECT_TRUE(provider->leftAttributedString()->string().contains(QStringLiteral("one")));
  EXPECT_TRUE(provider->rightAttributedString()->string().contains(QStringLiteral("three")));
}

namespace {

// A git difftool session over the fixture's repository, written as the
// tool writes it.
class DifftoolSession : public ComparisonDocuments {
 protected:
  // Every pair gets the same leading arguments and differs only in its three paths, so pairs built
  // here can be appended to one session.
  DifftoolOptions options(const QString& local, const QString& remote, const QString& merged) const {
    return DifftoolOptions(root, 4242, QStringLiteral("HEAD~1"), QStringLiteral("HEAD"), local, remote,
                           merged, false, false, false, false);
  }
  // The name may include a subfolder, but that folder must already exist, because QFile does not
  // create it. The bytes are flushed when the local QFile is destroyed on return, so the file is
  // complete for the caller.
  QString sideFile(const QString& name, const QByteArray& bytes) const {
    const QString file = m_sides.filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }
  QUrl folderUrl(const DiffToolMetaData& metadata) const {
    return QUrl::fromLocalFile(metadata.sessionFolderPath());
  }

  // Being a member of the derived class, this folder is removed before the base fixture's
  // controller is destroyed.
  QTemporaryDir m_sides;
};

}  // namespace

// The four pairs cover each combination of sides: both present, only the new one, only the old
// one, and neither. The null device marks the side that does not exist.
TEST_F(DifftoolSession, EveryPairOfTheSessionIsListedAndTheSessionFolderGoesWithTheDocument) {
  DiffToolMetaData metadata(options(sideFile(QStringLiteral("a-old"), "one\n"), path(QStringLiteral("a.txt")),
                                    path(QStringLiteral("a.txt"))));
  // appending returns the extended metadata, so the result is assigned back; without that the pair
  // would be lost.
  metadata = metadata.appending(options(QStringLiteral("/dev/null"), sideFile(QStringLiteral("c-new"), "c\n"),
                                        path(QStringLiteral("c.txt"))));
  metadata = metadata.appending(options(sideFile(QStringLiteral("b-old"), "new\n"),
                                        QStringLiteral("/dev/null"), path(QStringLiteral("b.txt"))));
  metadata = metadata.appending(
      options(QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), path(QStringLiteral("d.txt"))));
  metadata.writeToSessionFolder();

  auto* document = open<Keel2DifftoolDocument>(folderUrl(metadata));
  ASSERT_NE(document, nullptr);
  // The pairs come in the order they were appended, with c.txt ahead of b.txt, and d.txt is left
  // out because it has no side to show.
  const Keel2BaseDocument::RelativePathsAndDeltaTypes expected = {
      {QStringLiteral("a.txt"), DeltaType::modified},
      {QStringLiteral("c.txt"), DeltaType::added},
      {QStringLiteral("b.txt"), DeltaType::deleted},
  };
  Keel2BaseDocument::RelativePathsAndDeltaTypes list;
  // Nothing pumps the main loop here, so the callback must run before the call returns. The same
  // holds for loadSelectedDeltas below.
  document->loadRelativePathsAndDeltaTypes([&](auto loaded) { list = std::move(loaded); });
  EXPECT_EQ(list, expected);
  EXPECT_EQ(document->pathspec().size(), 4) << "a pair with no side at all stays in the filter";
  std::vector<DeltaLite> deltas;
  document->loadSelectedDeltas([&](auto loaded) { deltas = std::move(loaded); });
  // Checked fatally because the lines below index into the list. Its order matches the paths:
  // index 1 is the added c.txt and index 2 the deleted b.txt.
  ASSERT_EQ(deltas.size(), 3u);
  EXPECT_FALSE(deltas[1].oldFile);
  EXPECT_EQ(deltas[1].newFile->path, QStringLiteral("c.txt"));
  EXPECT_EQ(deltas[2].oldFile->path, QStringLiteral("b.txt"));
  EXPECT_FALSE(deltas[2].newFile);
  EXPECT_EQ(document->firstChangeset()->commit()->oid().rawValue(), second);
  EXPECT_EQ(document->subtitle(), QStringLiteral("HEAD~1 \u27F7 HEAD"));

  std::shared_ptr<const Keel2AttributedStringsProvider> provider;
  bool answered = false;
  document->attributedStringsProvider(false, [&](auto result) {
    provider = std::move(result);
    answered = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  ASSERT_NE(provider, nullptr);
  // The left text comes from the side file and not from the commit: a.txt at HEAD~1 reads "two",
  // while the file handed over reads "one". The right text is the repository's own a.txt.
  EXPECT_EQ(provider->leftAttributedString()->string(), QStringLiteral("one\n"));
  EXPECT_EQ(provider->rightAttributedString()->string(), QStringLiteral("three\n"));

  bool alreadyOpen = false;
  EXPECT_EQ(open<Keel2DifftoolDocument>(folderUrl(metadata), &alreadyOpen), document)
      << "a later run of the same session";
  EXPECT_TRUE(alreadyOpen);

  // Taken before closing, since the folder must be gone as soon as close returns; there is no wait
  // before the check.
  const QString folder = metadata.sessionFolderPath();
  document->close();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("a.txt")))) << "files of the repository stay";
}

TEST_F(DifftoolSession, PairsTheToolAddsLaterJoinTheListAndSwappingExchangesTheSides) {
  DiffToolMetaData metadata(options(sideFile(QStringLiteral("a-old"), "one\n"), path(QStringLiteral("a.txt")),
                                    path(QStringLiteral("a.txt"))));
  metadata.writeToSessionFolder();
  auto* document = open<Keel2DifftoolDocument>(folderUrl(metadata));
  ASSERT_NE(document, nullptr);

  // The extended copy is written to disk without being assigned, so the local metadata keeps one
  // pair. Both name the same session folder, which the open document must notice by itself.
  metadata
      .appending(options(sideFile(QStringLiteral("b-old"), "x\n"), path(QStringLiteral("b.txt")),
                         path(QStringLiteral("b.txt"))))
      .writeToSessionFolder();
  // No call tells the document about the new pair, so the wait is given an explicit limit of ten
  // seconds for the change to be noticed.
  ASSERT_TRUE(pumpMainUntil([&] { return document->pathspec().size() == 2; }, std::chrono::seconds(10)));
  // Called by hand with the files unchanged, to show that reading a session twice does not list
  // its pairs twice.
  document->sessionFolderDidChange();
  EXPECT_EQ(document->pathspec().size(), 2) << "reading an unchanged session adds nothing";

  document->swapSides();
  EXPECT_TRUE(document->isSwapped());
  EXPECT_EQ(document->subtitle(), QStringLiteral("HEAD \u27F7 HEAD~1"));
  // The session compares HEAD~1 with HEAD, so after the swap the first side is HEAD, which is
  // third.
  EXPECT_EQ(document->firstChangeset()->commit()->oid().rawValue(), third);
}

TEST_F(DifftoolSession, ASideFileOutsideTheSessionAndTheRepositoryIsNeverRead) {
  // In place before the document opens, so the alert raised while the session is read is caught.
  test::ScriptedAlerts alerts;
  QTemporaryDir elsewhere;
  QFile secret(elsewhere.filePath(QStringLiteral("secret")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("private\n");
  secret.close();
  // A valid session is written first, and one field of its file is then changed. The rest of the
  // file stays well formed, so the foreign path is the sole reason for refusal.
  DiffToolMetaData metadata(options(sideFile(QStringLiteral("a-old"), "one\n"), path(QStringLiteral("a.txt")),
                                    path(QStringLiteral("a.txt"))));
  metadata.writeToSessionFolder();
  // A session file that names a file elsewhere, as a hand-written one could.
  QJsonObject json = metadata.toJson();
  QJsonArray entries = json.value(QStringLiteral("entries")).toArray();
  // Qt's JSON containers hand out copies, so the changed entry has to be put back into the array
  // and the array back into the object before writing.
  QJsonObject entry = entries.at(0).toObject();
  entry.insert(QStringLiteral("local"), secret.fileName());
  entries.replace(0, entry);
  json.insert(QStringLiteral("entries"), entries);
  QFile file(metadata.metadataFilePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(json).toJson());
  // Closing flushes the file, so the document opened next reads the changed session in full.
  file.close();

  auto* document = open<Keel2DifftoolDocument>(folderUrl(metadata));
  ASSERT_NE(document, nullptr);
  // The whole pair is dropped, including its other side, which is an ordinary file of the
  // repository.
  EXPECT_TRUE(document->localAndRemoteForPath().isEmpty());
  EXPECT_TRUE(document->pathspec().isEmpty());
  // The user is told why the pair is missing.
  ASSERT_TRUE(pumpMainUntil([&] { return !alerts.shown.empty(); }));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Some files of the difftool session are not shown."));
  // The three-argument arg fills all markers in one pass, so a percent sign inside a path is not
  // taken for a marker. Both sides become std::string so that a mismatch prints readably.
  EXPECT_EQ(alerts.shown[0].informativeText.toStdString(),
            QStringLiteral("The pair for %1 names %2, which is neither in the session folder nor in the "
                           "repository %3.")
                .arg(path(QStringLiteral("a.txt")), secret.fileName(), root)
                .toStdString());
}

TEST_F(DifftoolSession, APairOfFoldersListsTheFilesOfBoth) {
  // The subfolders are made first, because sideFile can write only into folders that exist.
  QDir(m_sides.path()).mkpath(QStringLiteral("left/sub"));
  QDir(m_sides.path()).mkpath(QStringLiteral("right/sub"));
  sideFile(QStringLiteral("left/a"), "a\n");
  sideFile(QStringLiteral("left/sub/b"), "b\n");
  sideFile(QStringLiteral("right/sub/b"), "b2\n");
  sideFile(QStringLiteral("right/c"), "c\n");
  // Folders of the repository are used where they are.
  const QString left = path(QStringLiteral("left"));
  const QString right = path(QStringLiteral("right"));
  // The folders are filled under the temporary folder and then moved into the repository. Renaming
  // a folder may fail across file systems, so the result is asserted.
  ASSERT_TRUE(QDir().rename(m_sides.filePath(QStringLiteral("left")), left));
  ASSERT_TRUE(QDir().rename(m_sides.filePath(QStringLiteral("right")), right));
  DiffToolMetaData metadata(options(left, right, root));
  metadata.writeToSessionFolder();

  auto* document = open<Keel2DifftoolDocument>(folderUrl(metadata));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->isDirDiff());
  Keel2BaseDocument::RelativePathsAndDeltaTypes list;
  document->loadRelativePathsAndDeltaTypes([&](auto loaded) { list = std::move(loaded); });
  // The test does not depend on the order in which the folders are walked; sorting puts the list
  // in the path order of the expected one.
  std::sort(list.begin(), list.end());
  // The left folder is the old state: "a" exists only there and counts as deleted, "c" only on the
  // right and counts as added, and sub/b is in both with different bytes.
  const Keel2BaseDocument::RelativePathsAndDeltaTypes expected = {
      {QStringLiteral("a"), DeltaType::deleted},
      {QStringLiteral("c"), DeltaType::added},
      {QStringLiteral("sub/b"), DeltaType::modified},
  };
  EXPECT_EQ(list, expected);
  std::vector<DeltaLite> deltas = document->loadDirectoryDiff();
  ASSERT_EQ(deltas.size(), 3u);
  // Here even an added or deleted file has both sides set with one path, unlike the pair session
  // above, where the absent side is empty. The dereferences depend on that.
  for (const DeltaLite& delta : deltas) EXPECT_EQ(delta.oldFile->path, delta.newFile->path);
}

TEST_F(ComparisonDocuments, TheOpenPanelOpensTheWorkTreeOfTheChosenItemAndRefusesOthers) {
  QStringList opened;
  QObject::connect(&controller, &platform::ui::DocumentController::documentAdded,
                   [&](platform::ui::Document* document) { opened << document->fileUrl().toLocalFile(); });
  // The panel opens a folder, so the controller needs a document type registered for folders
  // before it can create one.
  controller.registerType(QStringLiteral("inode/directory"),
                          [] { return std::make_shared<RepositoryDocument>(); });
  QTemporaryDir outside;
  test::ScriptedAlerts alerts;
  test::ScriptedFilePanel panel;
  // Each showing of the panel uses up one choice. The empty folder is refused with an alert, the
  // panel returns, and a.txt is then accepted and leads to root.
  panel.choices = {{QUrl::fromLocalFile(outside.path())},
                   {QUrl::fromLocalFile(path(QStringLiteral("a.txt")))}};
  controller.openRepositoryWithPanel();
  ASSERT_EQ(panel.shown.size(), 2u) << "a refused choice shows the panel again";
  EXPECT_TRUE(panel.shown.front().canChooseFiles && panel.shown.front().canChooseDirectories);
  EXPECT_FALSE(panel.shown.front().allowsMultipleSelection);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("Repository Not Found"));
  EXPECT_EQ(alerts.shown.front().informativeText,
            QStringLiteral("The selected item is not a valid Git repository."));
  EXPECT_EQ(opened, QStringList{root}) << "the work tree, not the chosen file";

  // With no choices left, the scripted panel acts as if it were cancelled.
  panel.choices.clear();
  controller.openRepositoryWithPanel();
  EXPECT_EQ(opened.size(), 1) << "cancelled: nothing opens";
}

// A working-copy diff window, closed, takes its document, its controller and
// its window with it once the events it posted have run.
TEST_F(ComparisonDocuments, AClosedWorkingCopyDiffWindowGoesWithItsDocument) {
  // Changes a tracked file without committing, so the working copy differs from HEAD and the diff
  // has content.
  write(QStringLiteral("a.txt"), "four\n");
  // These three observe without owning: the weak pointer expires with the document, and each
  // QPointer turns null when its object is destroyed. A strong pointer here would keep the
  // document alive and the wait would never succeed.
  std::weak_ptr<platform::ui::Document> weak;
  QPointer<platform::ui::WindowController> windowController;
  QPointer<QWidget> window;
  {
    auto* document = open<Keel2DiffDocument>(*diffLink(root, std::nullopt, std::nullopt, {}));
    ASSERT_NE(document, nullptr);
    document->makeWindowControllers();
    document->showWindows();
    ASSERT_FALSE(document->windowControllers().empty());
    windowController = document->windowControllers().front();
    window = windowController->window();
    ASSERT_TRUE(window);
    // Work still in the pool could hold on to the document, so it is allowed to finish before the
    // close is judged.
    ASSERT_TRUE(test::pumpMainUntilPoolIdle());
    // Taken before close, because the raw pointer may no longer be valid afterwards.
    weak = document->weak_from_this();
    document->close();
  }
  EXPECT_TRUE(pumpMainUntil([&] {
    // Objects released with deleteLater are not always deleted by merely processing events outside
    // a running event loop, so the deferred deletions are delivered explicitly on each round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !windowController && !window && weak.expired();
  })) << "controller "
      << bool(windowController) << ", window " << bool(window) << ", document " << !weak.expired();
}
