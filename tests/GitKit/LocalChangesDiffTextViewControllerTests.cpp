#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/Line.h"
#include "GitCore/diff/LocalChangesDiffWrapper.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/DiffFailureText.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "GitKit/difftext/TruncatedBlock.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"
#include "GitKit/document/LocalChangesHeaderView.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/GitKit/SilentTransport.h"
#include "tests/GitKit/WorkingCopyDocument.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

#include <limits>
#include <map>
#include <random>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;

namespace {

const QString kBinary = QStringLiteral("Binary files differ");
const QString kNoNewline = QStringLiteral("\\ No newline at end of file");

// The changed lines of each file as the text shows them: a diff line's
// origin character and the paragraph's own characters, the line break left
// out; an end-of-file marker as git writes it, and kBinary for a binary
// file's notice. Every file of the text has an entry.
using ShownLines = std::map<QString, std::vector<QString>>;

ShownLines shownLines(const platform::AttributedString& text) {
  ShownLines shown;
  const QString string = text.string();
  QString file;
  for (qsizetype start = 0; start < string.size();) {
    qsizetype end = string.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = string.size();
    const auto style =
        text.attribute(platform::AttributeKey::paragraphStyle(), start).as<platform::ParagraphStyle>();
    if (style && !style->textBlocks.empty()) {
      const platform::TextBlock* block = style->textBlocks.front().get();
      if (const auto* header = dynamic_cast<const FileTableBlock*>(block)) {
        file = header->delta().displayPath();
        shown[file];
      } else if (dynamic_cast<const BinaryBlock*>(block)) {
        if (shown[file].empty() || shown[file].back() != kBinary) shown[file].push_back(kBinary);
      } else if (dynamic_cast<const TruncatedBlock*>(block)) {
        if (shown[file].empty() || shown[file].back() != QLatin1String("truncated"))
          shown[file].push_back(QStringLiteral("truncated"));
      }
    } else if (std::dynamic_pointer_cast<const HunkParagraphStyle>(style)) {
      const auto line = text.attribute(diffLineAttribute(), start).as<Line>();
      const QString characters = string.mid(start, end - start);
      if (line && (line->lineOrigin == LineOrigin::addition || line->lineOrigin == LineOrigin::deletion))
        shown[file].push_back(QChar::fromLatin1(originCharacter(line->lineOrigin)) + characters);
      else if (line && isChange(line->lineOrigin))
        shown[file].push_back(characters);
    }
    start = end + 1;
  }
  return shown;
}

// The same of one file's diff as git writes it: its added, removed and
// end-of-file marker lines after the first hunk header, decoded from
// `encoding`, each without its line break (LF or CR LF).
std::vector<QString> gitLines(const QByteArray& diff, const char* encoding) {
  std::vector<QString> lines;
  bool inHunks = false;
  for (QByteArray line : diff.split('\n')) {
    if (line.startsWith("Binary files ")) lines.push_back(kBinary);
    if (line.startsWith("@@")) inHunks = true;
    if (!inHunks || line.isEmpty()) continue;
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith('\\')) {
      lines.push_back(QString::fromUtf8(line));
    } else if (line.startsWith('+') || line.startsWith('-')) {
      lines.push_back(qstrcmp(encoding, "ISO-8859-1") == 0 ? QString::fromLatin1(line)
                                                           : QString::fromUtf8(line));
    }
  }
  return lines;
}

// The window the repository window shell gives the diff: the file headers
// find their repository through it.
class LinkedWindow : public QWidget, public RepositoryWindowLink {
 public:
  std::shared_ptr<RepositoryController> repositoryController() const override { return controller.lock(); }
  void perform(bool, std::function<void()> task) override { task(); }
  ConflictShower* conflictShower() const override { return nullptr; }
  void openRepositoryPaths(const QStringList&) override {}

  std::weak_ptr<RepositoryController> controller;
};

class LocalChangesDiffTextViewControllerTest : public RepositoryDocumentTest {
 protected:
  // Opens the repository in a document and shows its working-copy diff in
  // a window.
  void open() {
    document = std::make_shared<WorkingCopyDocument>();
    document->setFileUrl(repo.url());
    document->setFileType(kRepoType);
    document->setShowingLocalChanges(true);
    document->addRepositoryWindowController(
        std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>()));
    document->read(repo.url(), kRepoType);
    ASSERT_TRUE(pumpMainUntil([&] { return document->localChangesDiffManager() != nullptr; }));
    manager = document->localChangesDiffManager();

    container = LocalChangesDiffTextViewController::embeddedContainer(document, transport);
    controller =
        std::static_pointer_cast<LocalChangesDiffTextViewController>(container->contentViewController());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container->view());
    window.resize(640, 900);
    window.controller = document->repositoryController();
    RepositoryWindowManager::shared().setController(&window, document->repositoryController());
    window.show();
    QApplication::processEvents();
    // What the window shell does each time it shows the container.
    container->viewDidAppear();
  }

  // Whether the text comes to show the client's latest result, settled.
  bool showsResult() {
    return pumpMainUntil(
        [&] {
          const LocalChangesDiffManager::Result result = manager->result();
          return result && controller->diff() == sortedByDirectoryAndFilename(result->diff()) &&
                 controller->diffTextController() && !controller->diffTextController()->isUpdating() &&
                 controller->loadingBox()->isHidden();
        },
        30s);
  }
  // "a.txt" and `second` committed, then changed and shown; from then on
  // only the test changes the client's result. The view's list, in display
  // order; empty when it was not shown.
  std::vector<Delta> openWithTwoChanges(const QString& second) {
    repo.commitFile(S("a.txt"), S("a\n"), S("a"));
    repo.commitFile(second, S("b\n"), S("b"));
    repo.writeFile(S("a.txt"), S("aa\n"));
    repo.writeFile(second, S("bb\n"));
    open();
    if (!showsResult()) return {};
    manager->invalidate();
    return *controller->diff();
  }
  // The paths of the files the text holds, in its order.
  QStringList representedPaths() const {
    QStringList paths;
    for (const Delta& delta : controller->diffTextController()->representedDeltas())
      paths << delta.displayPath();
    return paths;
  }
  // Where the first truncated file's notice lies in the text.
  std::optional<qsizetype> truncatedNotice() const {
    const platform::AttributedString& text = controller->textView()->textStorage()->attributedString();
    std::optional<qsizetype> found;
    text.enumerateAttribute(platform::AttributeKey::paragraphStyle(), platform::TextRange{0, text.length()},
                            [&](const platform::AttributeValue& value, platform::TextRange run, bool& stop) {
                              const auto style = value.as<platform::ParagraphStyle>();
                              if (style && !style->textBlocks.empty() &&
                                  dynamic_cast<const TruncatedBlock*>(style->textBlocks.front().get())) {
                                found = run.location;
                                stop = true;
                              }
                            });
    return found;
  }
  ShownLines shown() const { return shownLines(controller->textView()->textStorage()->attributedString()); }

  // What git writes for `arguments`, as raw bytes.
  QByteArray gitDiff(const QStringList& arguments) {
    QProcess git;
    git.setWorkingDirectory(repo.path());
    git.start(QStringLiteral("git"), arguments);
    EXPECT_TRUE(git.waitForFinished(30000));
    return git.readAllStandardOutput();
  }

  GitRepo repo;
  SilentTransport transport;
  std::shared_ptr<WorkingCopyDocument> document;
  std::shared_ptr<LocalChangesDiffManager> manager;
  std::shared_ptr<DiffTextContainerViewController> container;
  std::shared_ptr<LocalChangesDiffTextViewController> controller;
  LinkedWindow window;
};

}  // namespace

namespace {

// A working copy with one file of each kind the view must show faithfully.
class WorkingCopyKindsTest : public LocalChangesDiffTextViewControllerTest {
 protected:
  void SetUp() override {
    LocalChangesDiffTextViewControllerTest::SetUp();
    QByteArray numbered;
    for (int i = 1; i <= 12; ++i) numbered += "line " + QByteArray::number(i) + '\n';
    repo.writeBytes(S("modified.txt"), "one\ntwo\nthree\n");
    repo.writeBytes(S("deleted.txt"), "gone\nfor\ngood\n");
    repo.writeBytes(S("old.txt"), numbered);
    repo.writeBytes(S("crlf.txt"), "a\r\nb\r\nc\r\n");
    repo.writeBytes(S("latin1.txt"), "caf\xe9\nna\xefve\n");
    repo.writeBytes(S("bom.txt"),
                    "\xEF\xBB\xBF"
                    "first\nsecond\n");
    repo.writeBytes(S("nonewline.txt"), "x\ny");
    repo.writeBytes(S("binary.bin"), QByteArray("\x00\x01\x02\x00", 4));
    repo.commitAll(S("base"));

    // Every change alters the file's size: git and the service both take a
    // file whose size and time did not change within one second as unchanged.
    repo.writeBytes(S("modified.txt"), "one\nTWO\nthree\nfour\n");
    repo.writeBytes(S("untracked.txt"), "brand\nnew\n");
    QFile::remove(repo.filePath(S("deleted.txt")));
    repo.git({S("mv"), S("old.txt"), S("renamed.txt")});
    repo.writeBytes(S("renamed.txt"), QByteArray(numbered).replace("line 5\n", "line five\n"));
    repo.git({S("add"), S("renamed.txt")});
    repo.writeBytes(S("crlf.txt"), "a\r\nBB\r\nc\r\n");
    repo.writeBytes(S("latin1.txt"), "caf\xe9 cr\xe8me\nna\xefve\n");
    repo.writeBytes(S("bom.txt"),
                    "\xEF\xBB\xBF"
                    "FIRST!\nsecond\n");
    repo.writeBytes(S("nonewline.txt"), "x\nYY");
    repo.writeBytes(S("binary.bin"), QByteArray("\x00\x01\x03\x00\x04", 5));
    open();
  }

  struct Case {
    const char* name;
    QString path;  // as the view names the file
    QStringList gitArguments;
    const char* encoding;
  };
  static std::vector<Case> cases() {
    const auto diff = [](const QString& path) { return QStringList{S("diff"), S("--"), path}; };
    return {
        {"modified", S("modified.txt"), diff(S("modified.txt")), "UTF-8"},
        {"added untracked",
         S("untracked.txt"),
         {S("diff"), S("--no-index"), S("--"), S("/dev/null"), S("untracked.txt")},
         "UTF-8"},
        {"deleted", S("deleted.txt"), diff(S("deleted.txt")), "UTF-8"},
        {"rename staged",
         S("renamed.txt"),
         {S("diff"), S("--cached"), S("-M"), S("--"), S("old.txt"), S("renamed.txt")},
         "UTF-8"},
        {"CR LF", S("crlf.txt"), diff(S("crlf.txt")), "UTF-8"},
        {"Latin-1", S("latin1.txt"), diff(S("latin1.txt")), "ISO-8859-1"},
        {"byte-order mark", S("bom.txt"), diff(S("bom.txt")), "UTF-8"},
        {"no final newline", S("nonewline.txt"), diff(S("nonewline.txt")), "UTF-8"},
        {"binary", S("binary.bin"), diff(S("binary.bin")), "UTF-8"},
    };
  }

  void expectEveryFileAsGitShowsIt() {
    const ShownLines text = shown();
    std::vector<QString> files;
    for (const auto& [file, lines] : text) files.push_back(file);
    std::vector<QString> expectedFiles;
    for (const Case& c : cases()) expectedFiles.push_back(c.path);
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(files, expectedFiles);
    for (const Case& c : cases()) {
      SCOPED_TRACE(c.name);
      const auto found = text.find(c.path);
      ASSERT_NE(found, text.end());
      const std::vector<QString> expected = gitLines(gitDiff(c.gitArguments), c.encoding);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(found->second, expected);
    }
  }
};

}  // namespace

// Every changed line reads as git writes it, character for character, in
// the order the files are sorted in: by folder, then by name.
TEST_F(WorkingCopyKindsTest, ShowsEachFileAsGitDiffsIt) {
  ASSERT_TRUE(showsResult());
  expectEveryFileAsGitShowsIt();
  std::vector<QString> order;
  const std::optional<std::vector<Delta>> shown = controller->diff();
  ASSERT_TRUE(shown);
  for (const Delta& delta : *shown) order.push_back(delta.displayPath());
  std::vector<QString> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(order, sorted);
  EXPECT_NE(dynamic_cast<LocalChangesHeaderView*>(controller->floatingHeaderView()->headerView()), nullptr);
  EXPECT_TRUE(controller->placeholder()->isHidden());
}

TEST_F(WorkingCopyKindsTest, FollowsAChangeOnDisk) {
  ASSERT_TRUE(showsResult());
  repo.writeBytes(S("modified.txt"), "zero\none\nTWO\nthree\n");
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        const ShownLines text = shown();
        return text.count(S("modified.txt")) &&
               text.at(S("modified.txt")) ==
                   gitLines(gitDiff({S("diff"), S("--"), S("modified.txt")}), "UTF-8") &&
               !controller->diffTextController()->isUpdating();
      },
      30s));
  expectEveryFileAsGitShowsIt();
}

namespace {

// The placeholder an answer cut to its visible lines holds for `delta`.
Delta truncated(const Delta& delta) { return Delta(delta.lite(), {}, Diff::placeholderHashString(), true); }

}  // namespace

// The truncated file's notice asks for the whole file as soon as it is
// shown; the whole file then takes its place.
TEST_F(WorkingCopyKindsTest, ATruncatedFileIsCompleted) {
  ASSERT_TRUE(showsResult());
  // From here on only the test and the untruncation change the result.
  manager->invalidate();
  std::vector<Delta> cut = manager->result()->diff();
  const auto modified = std::find_if(
      cut.begin(), cut.end(), [](const Delta& delta) { return delta.displayPath() == S("modified.txt"); });
  ASSERT_NE(modified, cut.end());
  *modified = truncated(*modified);
  manager->setResult(
      std::make_shared<const LocalChangesDiffResult>(std::move(cut), manager->result()->repositoryPath()));
  // The cut file shows its notice, which asks once it is laid out, as
  // when the user scrolls to it.
  std::optional<qsizetype> notice;
  ASSERT_TRUE(pumpMainUntil([&] { return (notice = truncatedNotice()).has_value(); }, 30s));
  controller->textView()->scrollRangeToVisible(platform::TextRange{*notice, 1});
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        const std::vector<Delta>& diff = manager->result()->diff();
        return std::none_of(diff.begin(), diff.end(), [](const Delta& delta) { return delta.isTruncated(); });
      },
      30s));
  ASSERT_TRUE(showsResult());
  expectEveryFileAsGitShowsIt();
}

// An empty working copy shows the placeholder, the first change the text.
TEST_F(LocalChangesDiffTextViewControllerTest, AnEmptyWorkingCopyShowsThePlaceholder) {
  repo.commitFile(S("a.txt"), S("a\n"), S("a"));
  open();
  ASSERT_TRUE(pumpMainUntil([&] { return controller->diff() && controller->diff()->empty(); }, 30s));
  EXPECT_FALSE(controller->placeholder()->isHidden());
  EXPECT_TRUE(controller->textView()->isHidden());

  repo.writeFile(S("a.txt"), S("bb\n"));
  ASSERT_TRUE(pumpMainUntil([&] { return !manager->result()->diff().empty(); }, 30s));
  ASSERT_TRUE(showsResult());
  EXPECT_TRUE(controller->placeholder()->isHidden());
  EXPECT_FALSE(controller->textView()->isHidden());
  EXPECT_EQ(shown().at(S("a.txt")), (std::vector<QString>{S("-a"), S("+bb")}));
}

// A working copy whose index is not read shows why where the changes would
// be, as every failure is shown, and how to turn that form of index off.
TEST_F(LocalChangesDiffTextViewControllerTest, AnUnreadIndexIsToldInThePlaceholder) {
  repo.commitFile(S("a.txt"), S("a\n"), S("a"));
  repo.writeFile(S("a.txt"), S("bb\n"));
  repo.git({S("update-index"), S("--split-index")});
  open();
  ASSERT_TRUE(pumpMainUntil([&] { return manager->failure().has_value(); }, 30s));
  EXPECT_EQ(manager->failure()->kind(), DiffFailure::Kind::splitIndex);
  ASSERT_TRUE(pumpMainUntil([&] { return controller->failureText().has_value(); }, 30s));
  EXPECT_EQ(*controller->failureText(), diffFailureText(*manager->failure()));
  EXPECT_EQ(controller->placeholder()->text(), *controller->failureText());
  EXPECT_FALSE(controller->placeholder()->isHidden());
  EXPECT_TRUE(controller->textView()->isHidden());
  EXPECT_TRUE(controller->placeholder()->text().contains(S("git update-index --no-split-index")));
}

TEST_F(LocalChangesDiffTextViewControllerTest, SettingTheDiff) {
  repo.commitFile(S("a.txt"), S("a\n"), S("a"));
  repo.writeFile(S("a.txt"), S("bb\n"));
  open();
  ASSERT_TRUE(showsResult());
  manager->invalidate();
  const std::vector<Delta> shownDiff = *controller->diff();

  // No list yet is not an empty working copy.
  controller->setDiff(std::nullopt);
  EXPECT_TRUE(controller->placeholder()->isHidden());
  EXPECT_FALSE(controller->textView()->isHidden());
  controller->setDiff(shownDiff);
  ASSERT_TRUE(showsResult());

  // An equal list starts no loading indicator, but the text is still
  // brought up to date.
  controller->setDiff(shownDiff);
  EXPECT_TRUE(controller->loadingBox()->isHidden());
  EXPECT_TRUE(controller->diffTextController()->isUpdating());
  ASSERT_TRUE(showsResult());
}

// The service sends its lists in display order, which the view then
// shares; a result in another order is shown sorted all the same.
TEST_F(LocalChangesDiffTextViewControllerTest, AResultInAnyOrderShowsInDisplayOrder) {
  const std::vector<Delta> sorted = openWithTwoChanges(S("B.txt"));
  ASSERT_EQ(sorted.size(), 2u);
  const QString path = manager->result()->repositoryPath();
  for (const std::vector<Delta>& published : {std::vector<Delta>{sorted[1], sorted[0]}, sorted}) {
    controller->setDiff(std::nullopt);
    manager->setResult(std::make_shared<const LocalChangesDiffResult>(published, path));
    ASSERT_TRUE(pumpMainUntil([&] { return controller->diff().has_value(); }));
    EXPECT_EQ(controller->diff(), sorted);
    ASSERT_TRUE(showsResult());
    EXPECT_EQ(representedPaths(), (QStringList{S("a.txt"), S("B.txt")}));
  }
}

// Until the view has a whole diff, a first screen of the client shows, in
// place of the one before; once it has one, a later first screen leaves
// it, and the whole answer replaces it.
TEST_F(LocalChangesDiffTextViewControllerTest, AFirstScreenShowsOnlyInAViewWithoutAWholeDiff) {
  const std::vector<Delta> both = openWithTwoChanges(S("b.txt"));
  ASSERT_EQ(both.size(), 2u);
  const auto firstScreen = [&](const QString& path, std::vector<Delta> deltas) {
    manager->handleDiff(LocalChangesDiffWrapper(path, DiffResolverStatus::visibleLines, deltas));
    return pumpMainUntil(
        [&] { return manager->firstScreen() && manager->firstScreen()->repositoryPath() == path; });
  };
  controller->setDiff(std::nullopt);
  ASSERT_TRUE(firstScreen(S("/first"), {both[0]}));
  EXPECT_EQ(controller->diff(), std::vector<Delta>{both[0]});
  ASSERT_TRUE(pumpMainUntil([&] { return !controller->diffTextController()->isUpdating(); }));
  EXPECT_EQ(representedPaths(), QStringList{S("a.txt")});

  ASSERT_TRUE(firstScreen(S("/later"), {both[1]}));
  EXPECT_EQ(controller->diff(), std::vector<Delta>{both[1]});

  manager->handleDiff(LocalChangesDiffWrapper(S("/whole"), DiffResolverStatus::full, both));
  ASSERT_TRUE(pumpMainUntil([&] { return manager->result()->repositoryPath() == S("/whole"); }));
  ASSERT_TRUE(showsResult());
  EXPECT_EQ(representedPaths(), (QStringList{S("a.txt"), S("b.txt")}));

  ASSERT_TRUE(firstScreen(S("/after"), {both[1]}));
  EXPECT_EQ(controller->diff(), both);
}

namespace {

// A working copy of many files of every kind, made from a fixed seed: text
// changed in LF and in CR LF, with blank lines and runs of them, without a
// final newline, emptied and filled; files added (untracked, empty ones
// among them), deleted, renamed (staged) and binary.
class GeneratedWorkingCopyTest : public LocalChangesDiffTextViewControllerTest {
 protected:
  void SetUp() override {
    LocalChangesDiffTextViewControllerTest::SetUp();
    std::mt19937 random(20270101);
    const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const auto lines = [&](int count) {
      std::vector<QByteArray> made;
      for (int line = 0; line < count; ++line) {
        // Blank about a line in four, so that runs of them come too.
        made.push_back(pick(4) == 0 ? QByteArray() : "line " + QByteArray::number(pick(1000)));
      }
      return made;
    };
    const auto text = [](const std::vector<QByteArray>& made, bool crlf, bool finalNewline) {
      QByteArray joined;
      for (size_t line = 0; line < made.size(); ++line) {
        joined += made[line];
        if (line + 1 < made.size() || finalNewline) joined += crlf ? "\r\n" : "\n";
      }
      return joined;
    };
    // Each change adds a line, so that the file's size changes: a file of
    // the same size and time within a second reads as unchanged.
    const auto edited = [&](std::vector<QByteArray> made) {
      for (int edit = pick(3); edit > 0 && !made.empty(); --edit)
        made[size_t(pick(int(made.size())))] = "edited " + QByteArray::number(pick(1000));
      made.insert(made.begin() + pick(int(made.size()) + 1), "added " + QByteArray::number(pick(1000)));
      return made;
    };
    struct Change {
      QString path;
      QByteArray after;
    };
    std::vector<Change> changes;
    std::vector<std::pair<QString, QString>> renames;
    std::vector<QString> deletions;
    for (int file = 0; file < 64; ++file) {
      const QString path = S("f%1.txt").arg(file, 2, 10, QLatin1Char('0'));
      const bool crlf = pick(3) == 0;
      const std::vector<QByteArray> before = lines(1 + pick(30));
      switch (file % 8) {
        case 0:
        case 1:
          repo.writeBytes(path, text(before, crlf, true));
          changes.push_back({path, text(edited(before), crlf, true)});
          break;
        case 2:
          repo.writeBytes(path, text(before, crlf, pick(2) == 0));
          changes.push_back({path, text(edited(before), crlf, false)});
          break;
        case 3:
          repo.writeBytes(path, text(before, crlf, true));
          changes.push_back({path, QByteArray()});
          break;
        case 4:
          repo.writeBytes(path, QByteArray());
          changes.push_back({path, text(before, crlf, pick(2) == 0)});
          break;
        case 5:
          repo.writeBytes(path, text(before, crlf, true));
          deletions.push_back(path);
          break;
        case 6: {
          // Long enough that one more line leaves it similar.
          const std::vector<QByteArray> moved = lines(16 + pick(16));
          repo.writeBytes(path, text(moved, crlf, true));
          renames.emplace_back(path, S("moved-%1").arg(path));
          changes.push_back({S("moved-%1").arg(path), text(edited(moved), crlf, true)});
          break;
        }
        default: {
          QByteArray bytes(8 + pick(40), '\0');
          for (char& byte : bytes) byte = char(pick(256));
          bytes[0] = '\0';
          repo.writeBytes(S("b%1.bin").arg(file, 2, 10, QLatin1Char('0')), bytes);
          changes.push_back({S("b%1.bin").arg(file, 2, 10, QLatin1Char('0')), bytes + char(pick(256))});
          break;
        }
      }
    }
    repo.commitAll(S("base"));
    for (const auto& [from, to] : renames) {
      repo.git({S("mv"), from, to});
    }
    for (const Change& change : changes) repo.writeBytes(change.path, change.after);
    for (const auto& [from, to] : renames) repo.git({S("add"), to});
    for (const QString& path : deletions) QFile::remove(repo.filePath(path));
    for (int file = 0; file < 8; ++file)
      repo.writeBytes(S("new%1.txt").arg(file),
                      file % 2 ? QByteArray() : text(lines(1 + pick(10)), false, true));
    open();
  }
};

}  // namespace

// Sent in parts of every length, some shown before the next comes and some
// arriving while the one before is still brought in, the answer leaves the
// text, character for character and attribute for attribute, the one the
// whole list built at once makes; and each part shows as it comes.
TEST_F(GeneratedWorkingCopyTest, AnAnswerInPartsLeavesTheTextOfTheWholeBuiltAtOnce) {
  ASSERT_TRUE(showsResult());
  manager->invalidate();
  const std::vector<Delta> whole = *controller->diff();
  for (const DeltaType type :
       {DeltaType::untracked, DeltaType::deleted, DeltaType::modified, DeltaType::renamed}) {
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [&](const Delta& delta) {
      return delta.type == type;
    })) << int(type);
  }
  const auto settled = [&] {
    return pumpMainUntil([&] { return !controller->diffTextController()->isUpdating(); });
  };
  const platform::ui::TextStorage& storage = *controller->textView()->textStorage();
  std::mt19937 random(20270102);
  const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    controller->setDiff(std::nullopt);
    ASSERT_TRUE(settled());
    ASSERT_EQ(storage.length(), 0);
    const QString path = S("/parts%1").arg(round);
    const std::size_t first = std::size_t(1 + pick(6));
    manager->handleDiff(LocalChangesDiffWrapper(path, DiffResolverStatus::visibleLines,
                                                std::span<const Delta>(whole).first(first)));
    const std::uint64_t answer = std::numeric_limits<std::uint64_t>::max() - 10 + std::uint64_t(round);
    for (std::size_t offset = 0; offset < whole.size();) {
      const std::size_t length = std::min(whole.size() - offset, std::size_t(1 + pick(round == 0 ? 4 : 16)));
      const bool last = offset + length == whole.size();
      manager->handleDiff(
          LocalChangesDiffWrapper(path, last ? DiffResolverStatus::full : DiffResolverStatus::visibleLines,
                                  std::span<const Delta>(whole).subspan(offset, length),
                                  LocalChangesDiffWrapper::Part{answer, offset}));
      offset += length;
      // Shown before the next part comes, now and then.
      if (!last && pick(3) == 0) {
        ASSERT_TRUE(pumpMainUntil([&] {
          return controller->diffTextController()->representedDeltas().size() == offset &&
                 !controller->diffTextController()->isUpdating();
        }));
      }
    }
    ASSERT_TRUE(
        pumpMainUntil([&] { return manager->result() && manager->result()->repositoryPath() == path; }));
    ASSERT_TRUE(showsResult());
    const platform::AttributedString inParts = storage.attributedString();
    EXPECT_EQ(controller->diffTextController()->representedDeltas(), whole);

    // The whole list at once, from an empty text: the texts the parts
    // cached, in one pass.
    controller->setDiff(std::nullopt);
    ASSERT_TRUE(settled());
    controller->setDiff(whole);
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller->diffTextController()->representedDeltas(), whole);
    EXPECT_TRUE(inParts.string() == storage.attributedString().string());
    EXPECT_TRUE(sameText(inParts, storage.attributedString()));
  }
}

// Every embedding of one document shows the same pair; a pair made for a
// document that is gone is kept by nobody.
TEST_F(LocalChangesDiffTextViewControllerTest, OneContainerPerDocument) {
  repo.commitFile(S("a.txt"), S("a\n"), S("a"));
  open();
  EXPECT_EQ(document->localChangesDiffTextContainerViewController(), container);
  EXPECT_EQ(controller->containerViewController(), container);
  EXPECT_EQ(LocalChangesDiffTextViewController::embeddedContainer(document, transport), container);

  std::weak_ptr<LocalChangesDiffTextContainerOwner> gone;
  {
    auto owner = std::make_shared<WorkingCopyDocument>();
    gone = owner;
  }
  const auto orphan = LocalChangesDiffTextViewController::embeddedContainer(gone, transport);
  ASSERT_NE(orphan, nullptr);
  EXPECT_NE(orphan, container);
  EXPECT_NE(std::dynamic_pointer_cast<LocalChangesDiffTextViewController>(orphan->contentViewController()),
            nullptr);
}

// The paths picked for the working copy narrow its text; those picked for
// commits do not.
TEST_F(LocalChangesDiffTextViewControllerTest, ThePathsPickedForTheWorkingCopyNarrowTheText) {
  repo.commitFile(S("a.txt"), S("a\n"), S("a"));
  repo.commitFile(S("b.txt"), S("b\n"), S("b"));
  repo.writeFile(S("a.txt"), S("aa\n"));
  repo.writeFile(S("b.txt"), S("bb\n"));
  open();
  ASSERT_TRUE(showsResult());
  const auto shownFiles = [&] {
    QStringList paths;
    for (const Delta& delta : controller->diffTextController()->representedDeltas())
      paths << delta.displayPath();
    return paths;
  };
  struct Case {
    const char* name;
    SelectedRelativePaths picked;
    QStringList shown;
  };
  const std::vector<Case> cases = {
      {"one file", {{DiffContext::workspace, {S("b.txt")}}}, {S("b.txt")}},
      {"files picked for commits", {{DiffContext::commit, {S("a.txt")}}}, {S("a.txt"), S("b.txt")}},
      {"both files", {{DiffContext::workspace, {S("b.txt"), S("a.txt")}}}, {S("a.txt"), S("b.txt")}},
      {"an emptied choice", {{DiffContext::workspace, {}}}, {S("a.txt"), S("b.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedRelativePaths(c.picked);
    ASSERT_TRUE(pumpMainUntil(
        [&] { return !controller->diffTextController()->isUpdating() && shownFiles() == c.shown; }, 30s))
        << shownFiles().join(S(", ")).toStdString();
  }
}

// A failed answer shows why in place of the diff and ends the loading
// indicator; the next diff shows again.
TEST_F(LocalChangesDiffTextViewControllerTest, AFailedAnswerShowsTheFailureUntilADiffComes) {
  repo.commitFile(S("a.txt"), S("a\n"), S("a"));
  repo.writeFile(S("a.txt"), S("bb\n"));
  open();
  ASSERT_TRUE(showsResult());
  manager->invalidate();
  const std::vector<Delta> shownDiff = *controller->diff();

  controller->showLoadingIndicator();
  manager->handleDiff(LocalChangesDiffWrapper::failed(
      S("/r"),
      DiffFailure(DiffFailure::Kind::damagedTree, S("0123abcd"), QString(), S("its zlib stream is broken"))));
  ASSERT_TRUE(pumpMainUntil([&] { return controller->failureText().has_value(); }));
  EXPECT_EQ(*controller->failureText(), S("The tree 0123abcd is damaged: its zlib stream is broken"));
  EXPECT_EQ(controller->placeholder()->text(), *controller->failureText());
  EXPECT_FALSE(controller->placeholder()->isHidden());
  EXPECT_TRUE(controller->textView()->isHidden());
  EXPECT_TRUE(controller->loadingBox()->isHidden());

  manager->handleDiff(LocalChangesDiffWrapper(S("/again"), DiffResolverStatus::full, shownDiff));
  ASSERT_TRUE(pumpMainUntil([&] { return !controller->failureText(); }));
  ASSERT_TRUE(showsResult());
  EXPECT_TRUE(controller->placeholder()->isHidden());
  EXPECT_FALSE(controller->textView()->isHidden());
}
