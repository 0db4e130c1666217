/*
 * Checks a comparison document without any window: its path filter, the selection and swapping of
 * the two sides, its file list and the aligned texts of the shown file. The fixture builds a
 * repository with two commits through the git command, then has a document read it and waits until
 * the repository is open. Several results come through callbacks or the main queue, so the tests
 * pump the main thread before judging them. What must hold immediately is checked before pumping.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using test::pumpMainUntil;

namespace {

// The shared body is the provider of this kit's plain comparisons.
class ComparisonDocument final : public Keel2BaseDocument {
 public:
  void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) override {
    makeAttributedStringsProvider(ignoreWhitespace, std::move(done));
  }
};

// Whether an item queued on the main queue now has run: the main queue runs
// in order, so everything queued before it has run too.
bool mainQueueRanAll() {
  bool ran = false;
  platform::DispatchQueue::main().async([&ran] { ran = true; });
  return pumpMainUntil([&ran] { return ran; });
}

// A repository whose two commits change a.txt and add b.txt.
class Keel2BaseDocumentTest : public ::testing::Test {
 protected:
  // Leaves a.txt as "one" in the first commit and "two" in the second, which also adds b.txt. The
  // last step waits because read() may return before the repository is there, and changeset()
  // dereferences it.
  void SetUp() override {
    // The path is resolved through symbolic links, since a system's temporary folder can lie
    // behind one, and the same spelling then serves for git, the document and the URL comparison.
    m_path = QFileInfo(m_folder.path()).canonicalFilePath();
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    write(QStringLiteral("a.txt"), "one\n");
    firstSha = commitAll();
    write(QStringLiteral("a.txt"), "two\n");
    write(QStringLiteral("b.txt"), "new\n");
    secondSha = commitAll();

    document = std::make_shared<ComparisonDocument>();
    document->setFileUrl(QUrl::fromLocalFile(m_path));
    document->read(QUrl::fromLocalFile(m_path), QStringLiteral("com.quendar.vantry.diff"));
    ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  }

  QString git(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(m_path);
    // The identity is passed with each call, so that commits work on a machine where git has no
    // user configured.
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=T"),
                                                     QStringLiteral("-c"), QStringLiteral("user.email=t@e")} +
                                             arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }
  void write(const QString& name, const char* text) {
    QFile file(m_path + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QString commitAll() {
    git({QStringLiteral("add"), QStringLiteral("-A")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("c")});
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
  }
  // Needs the open repository that SetUp() waits for and the hash of an existing commit, as both
  // lookups are dereferenced unchecked.
  Changeset changeset(const QString& sha) {
    return Changeset::forCommit(
        *document->repositoryController()->repository()->commit(*OID::fromRawValue(sha)));
  }

  QTemporaryDir m_folder;
  QString m_path;
  QString firstSha;
  QString secondSha;
  std::shared_ptr<ComparisonDocument> document;
};

}  // namespace

TEST_F(Keel2BaseDocumentTest, PathspecChangesForgetTheListAndSelectAFirstFilter) {
  struct Case {
    const char* name;
    QStringList before, after;
    QStringList selectedLater;  // under commit; empty: untouched
  };
  const std::vector<Case> cases = {
      {"from none to two paths", {}, {QStringLiteral("p"), QStringLiteral("q")}, {QStringLiteral("p")}},
      {"one more path", {QStringLiteral("p")}, {QStringLiteral("p"), QStringLiteral("q")}, {}},
      {"back to none", {QStringLiteral("p")}, {}, {}},
      {"the same value", {QStringLiteral("p")}, {QStringLiteral("p")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setPathspec(c.before);
    // Setting the starting filter may itself queue a selection. It has to run before the selection
    // is cleared below, or it would land later and be taken for the effect of the change under
    // test.
    ASSERT_TRUE(mainQueueRanAll());
    document->setSelectedRelativePaths({});
    // An empty list that is present differs from no list at all, so the check for nullopt below
    // shows that the list was dropped. This is expected even when the filter is set to the value
    // it already has.
    document->setRelativePathsAndDeltaTypes(Keel2BaseDocument::RelativePathsAndDeltaTypes{});
    document->setPathspec(c.after);
    // The list goes at once, but the selection follows on the main queue. From no filter to p and
    // q, the selection is still empty here and becomes p once the queue has run; from p to p and q
    // it stays empty.
    EXPECT_EQ(document->relativePathsAndDeltaTypes(), std::nullopt);
    EXPECT_TRUE(document->selectedRelativePaths().value(DiffContext::commit).isEmpty());
    ASSERT_TRUE(mainQueueRanAll());
    EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), c.selectedLater);
  }
}

TEST_F(Keel2BaseDocumentTest, SwappingSelectsTheSidesTheOtherWayRound) {
  const Changeset first = changeset(firstSha);
  const Changeset second = changeset(secondSha);
  int announced = 0;
  const platform::Subscription observation = platform::NotificationCenter::defaultCenter().addObserver(
      QStringLiteral("com.quendar.GitKit.selectedHistoryDidChangeNotification"),
      document->notificationObject().get(), [&](const platform::Notification&) { ++announced; });
  const platform::ui::Command swap{Keel2BaseDocument::kSwapSidesCommand, {}, {}};
  struct Case {
    const char* name;
    std::vector<Changeset> selection, swapped;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"both", {first, second}, {second, first}, true},
      {"only the first", {first}, {first}, false},
      {"none", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.selection);
    platform::ui::CommandItemState state;
    document->validate(swap, state);
    EXPECT_EQ(state.enabled, c.enabled);
    // Setting the selection above announces changes too, so the count restarts here and covers the
    // swap alone.
    announced = 0;
    // The command is performed even where validate() disables it. One side or none reads the same
    // in reverse, so the selection keeps its value, yet two announcements are still expected.
    document->perform(swap);
    EXPECT_EQ(document->selectedChangesets(), c.swapped);
    EXPECT_EQ(announced, 2);  // the selection's own and the swap's
  }
  platform::ui::CommandItemState saveAs;
  document->validate({Keel2BaseDocument::kSaveDocumentAsCommand, {}, {}}, saveAs);
  EXPECT_FALSE(saveAs.enabled);
}

TEST_F(Keel2BaseDocumentTest, TheFileListAndTheTextsOfTheShownFile) {
  EXPECT_TRUE(document->hasKeel2URL(QUrl::fromLocalFile(m_path)));
  // A document that was never given a file URL must not claim the folder as its own.
  EXPECT_FALSE(ComparisonDocument().hasKeel2URL(QUrl::fromLocalFile(m_path)));

  std::shared_ptr<const Keel2AttributedStringsProvider> texts;
  // A null provider is a valid answer, so a separate flag tells it apart from an answer that has
  // not come yet.
  bool answered = false;
  document->attributedStringsProvider(false, [&](auto provided) {
    texts = std::move(provided);
    answered = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  EXPECT_EQ(texts, nullptr);  // no sides, no files

  document->setSelectedChangesets({changeset(firstSha), changeset(secondSha)});
  std::optional<Keel2BaseDocument::RelativePathsAndDeltaTypes> list;
  document->relativePathsAndDeltaTypesLoadingIfNeeded([&](auto loaded) { list = std::move(loaded); });
  ASSERT_TRUE(pumpMainUntil([&] { return list.has_value(); }));
  EXPECT_EQ(*list,
            (Keel2BaseDocument::RelativePathsAndDeltaTypes{{QStringLiteral("a.txt"), DeltaType::modified},
                                                           {QStringLiteral("b.txt"), DeltaType::added}}));
  EXPECT_EQ(document->relativePathsAndDeltaTypes(), std::nullopt);  // loading stores nothing

  struct Case {
    const char* name;
    QStringList commitSelection;
    QString left, right;  // without the line breaks the alignment adds
  };
  const std::vector<Case> cases = {
      {"the first listed file", {}, QStringLiteral("one"), QStringLiteral("two")},
      {"the selected file, absent on the left", {QStringLiteral("b.txt")}, QString(), QStringLiteral("new")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectedRelativePaths paths;
    paths[DiffContext::commit] = c.commitSelection;
    document->setSelectedRelativePaths(paths);
    // Cleared for each case; otherwise the wait would end at once on the previous answer and the
    // old texts would be compared.
    answered = false;
    document->attributedStringsProvider(false, [&](auto provided) {
      texts = std::move(provided);
      answered = true;
    });
    ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
    ASSERT_NE(texts, nullptr);
    // For b.txt the left side holds nothing but line breaks added to align it with the right, so
    // trimming leaves an empty string, which equals the null QString of the case.
    EXPECT_EQ(texts->leftAttributedString()->string().trimmed(), c.left);
    EXPECT_EQ(texts->rightAttributedString()->string().trimmed(), c.right);
  }
}
