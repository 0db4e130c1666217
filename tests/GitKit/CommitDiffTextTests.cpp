// A commit's diff as the repository window shows it, from the real
// commit-diff service through the diff text view: the lines of each file
// read as `git show` gives them, in the file's own encoding.
#include "GitCore/diff/Delta.h"
#include "GitCore/diff/Line.h"
#include "GitCore/diff/LineOrigin.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/GitKit/SilentTransport.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <optional>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;

namespace {

// How the bytes of a test file are to be read. `git show` passes them through unchanged, so the
// expected text needs this choice for each file.
enum class Codec { utf8, latin1 };

// The text of a line's bytes as the diff shows it: one line end (LF, or
// CR LF) is not part of it, and a byte-order mark is a character of the
// line it starts.
QString decoded(QByteArray bytes, Codec codec) {
  // The caller has already split at LF, so only the CR of a CR LF pair can remain: "SECOND\r"
  // becomes "SECOND". At most one CR is removed.
  if (bytes.endsWith('\r')) bytes.chop(1);
  if (codec == Codec::latin1) return QString::fromLatin1(bytes);
  // By default the decoder would swallow a byte-order mark at the start. The flag keeps it as a
  // character, as the view does.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// One file of the test commit, with its bytes on either side. The paths must differ from one
// another, because the results are keyed by path.
struct FileCase {
  const char* name;
  QString path;
  Codec codec;
  std::optional<QByteArray> before;  // none: added by the commit
  std::optional<QByteArray> after;   // none: deleted by the commit
  QString renamedFrom;               // the path of `before` when it differs
};

// Gives two versions of the same text that differ in one word. Some literals are split right after
// an escape because a hex escape takes in every hex digit that follows: in "\xe9" followed by "e",
// the letter would become part of the number.
QByteArray latin1Text(const char* variant) {
  // Long enough French prose that the detector reads it as Latin-1.
  return QByteArray(
             "Le caf\xe9 de la gare ouvre \xe0 six heures.\n"
             "Une cr\xe8me br\xfbl\xe9"
             "e co\xfbte trois euros.\n"
             "Le gar\xe7on na\xef"
             "f apporte l'addition \xe0 ") +
         variant +
         ".\n"
         "\xc0 bient\xf4t, dit la ma\xeetresse de maison, tr\xe8s \xe9mue.\n"
         "No\xebl et \xc9lo\xefse d\xe9jeunent \xe0 c\xf4t\xe9 du th\xe9\xe2tre.\n";
}

// Built once, on first use, and shared by the set-up and the comparison. The binary contents are
// given with their length of 16 bytes, since they contain zero bytes at which a plain C string
// would end.
const std::vector<FileCase>& fileCases() {
  static const std::vector<FileCase> cases = {
      {"CR LF line ends",
       QStringLiteral("windows.txt"),
       Codec::utf8,
       QByteArray("first\r\nsecond\r\nthird\r\nfourth\r\n"),
       QByteArray("first\r\nSECOND\r\nthird\r\nfourth\r\nfifth\r\n"),
       {}},
      {"Latin-1", QStringLiteral("latin1.txt"), Codec::latin1, latin1Text("midi"), latin1Text("minuit"), {}},
      {"UTF-8 with a byte-order mark",
       QStringLiteral("bom.txt"),
       Codec::utf8,
       QByteArray("\xEF\xBB\xBF"
                  "first line\nsecond line\nthird line\n"),
       QByteArray("\xEF\xBB\xBF"
                  "first line, edited\nsecond line\nthird line\n"),
       {}},
      {"no final newline",
       QStringLiteral("unterminated.txt"),
       Codec::utf8,
       QByteArray("one\ntwo\nthree"),
       QByteArray("one\ntwo\nfour"),
       {}},
      {"binary",
       QStringLiteral("image.bin"),
       Codec::utf8,
       QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDX", 16),
       {}},
      {"rename with an edit", QStringLiteral("moved/tool.py"), Codec::utf8,
       QByteArray("import sys\n\n\ndef main(argv):\n    name = argv[1]\n    print(f\"hello {name}\")\n"
                  "    return 0\n\n\nif __name__ == \"__main__\":\n    sys.exit(main(sys.argv))\n"),
       QByteArray("import sys\n\n\ndef main(argv):\n    name = argv[1]\n    print(f\"bonjour {name}\")\n"
                  "    return 0\n\n\nif __name__ == \"__main__\":\n    sys.exit(main(sys.argv))\n"),
       QStringLiteral("tool.py")},
      {"C++ with tabs",
       QStringLiteral("src/main.cpp"),
       Codec::utf8,
       QByteArray("#include <cstdio>\n\nint main() {\n\tstd::puts(\"ready\");  \n\treturn 0;\n}\n"),
       QByteArray("#include <cstdio>\n\nint main() {\n\tstd::puts(\"ready, set\");\t\n\treturn 1;\n}\n"),
       {}},
      {"Rust with CJK and emoji",
       QStringLiteral("src/lib.rs"),
       Codec::utf8,
       QByteArray("pub fn greet() -> &'static str {\n    \"\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1"
                  "\xe3\x81\xaf\"\n}\n"),
       QByteArray("pub fn greet() -> &'static str {\n    \"\xe3\x81\x93\xe3\x82\x93\xe3\x81\xb0\xe3\x82\x93"
                  "\xe3\x81\xaf \xf0\x9f\x98\x80\"\n}\n"),
       {}},
      {"Markdown with combining marks and Arabic",
       QStringLiteral("README.md"),
       Codec::utf8,
       QByteArray("# Notes\n\nCafe\xcc\x81 au lait.\n\n\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7\n"),
       QByteArray(
           "# Notes\n\nCafe\xcc\x81 noir.\n\n\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd9\x83\n"),
       {}},
      {"added", QStringLiteral("docs/new.txt"), Codec::utf8, std::nullopt, QByteArray("brand\nnew\n"), {}},
      {"deleted", QStringLiteral("old.txt"), Codec::utf8, QByteArray("going\naway\n"), std::nullopt, {}},
  };
  return cases;
}

// Each file's diff lines ("+", "-" or " " and the line's text), by the
// file's new path (its old one when deleted).
using FileLines = std::map<QString, std::vector<QString>>;

// Commits every file case to a real repository and puts the diff view in a shown window.
// `shownLines` and `gitShowLines` then give the same kind of map from two independent sources, so
// the test can compare them directly.
class CommitDiffTextTest : public RepositoryDocumentTest {
 protected:
  // Makes two commits, the "before" state and then the "after" state, so the diff of the second
  // contains every case. A file without `before` is missing from the first commit, and one without
  // `after` is removed ahead of the second.
  void SetUp() override {
    for (const FileCase& file : fileCases()) {
      const QString before = file.renamedFrom.isEmpty() ? file.path : file.renamedFrom;
      if (file.before) repo.writeBytes(before, *file.before);
    }
    repo.commitAll(QStringLiteral("before"));
    for (const FileCase& file : fileCases()) {
      const QString before = file.renamedFrom.isEmpty() ? file.path : file.renamedFrom;
      // Removing tool.py in the same commit that adds moved/tool.py lets the pair be recognised as
      // a rename.
      if (!file.renamedFrom.isEmpty()) QFile::remove(repo.filePath(before));
      if (file.after)
        repo.writeBytes(file.path, *file.after);
      else
        QFile::remove(repo.filePath(file.path));
    }
    sha = repo.commitAll(QStringLiteral("every kind of file"));
    document = openDocument(repo);

    controller = std::make_shared<CommitDiffTextViewController>(transport);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());
    window.resize(640, 900);
    // The text controller was built with a transport alone. This registration is the link made
    // here between its window and the document.
    RepositoryWindowManager::shared().setController(&window, document->repositoryController());
    window.show();
    QApplication::processEvents();
  }

  // Whether the text comes to hold the whole diff of `sha`.
  bool showsWholeDiff() {
    return pumpMainUntil(
        [&] {
          const auto deltas = controller->diff();
          return controller->commit() && controller->commit()->oid().rawValue() == sha && deltas &&
                 std::none_of(deltas->begin(), deltas->end(),
                              [](const Delta& delta) { return delta.isTruncated(); }) &&
                 controller->diffTextController() && !controller->diffTextController()->isUpdating() &&
                 controller->textStorage()->length() > 0 && controller->loadingBox()->isHidden();
        },
        30s);
  }

  // The view's own text of every diff line, by file.
  FileLines shownLines() const {
    FileLines files;
    const platform::AttributedString& text = controller->textView()->textStorage()->attributedString();
    const QString string = text.string();
    for (qsizetype start = 0; start < string.size();) {
      qsizetype end = string.indexOf(QLatin1Char('\n'), start);
      // The last paragraph may lack a line end. It then runs to the end of the text, and the step
      // to `end + 1` finishes the loop.
      if (end < 0) end = string.size();
      const auto style =
          text.attribute(platform::AttributeKey::paragraphStyle(), start).as<platform::ParagraphStyle>();
      const auto line = text.attribute(diffLineAttribute(), start).as<Line>();
      const auto delta = text.attribute(deltaAndHeaderAttribute(), start).as<Delta>();
      if (delta) {
        // A deleted file has no new side, so it is filed under its old path.
        const QString path = delta->newFile ? delta->newFile->path : delta->oldFile->path;
        // The entry is created even if the paragraph is only a header. A file without diff lines,
        // such as image.bin, thus appears with an empty list and does not look missing.
        std::vector<QString>& lines = files[path];
        const char origin = line ? originCharacter(line->lineOrigin) : 0;
        // Headers and other extra paragraphs fail one of these tests and are left out. An added
        // line is stored as its origin and text, for example "+SECOND".
        if (std::dynamic_pointer_cast<const HunkParagraphStyle>(style) &&
            (origin == '+' || origin == '-' || origin == ' '))
          lines.push_back(QChar::fromLatin1(origin) + string.mid(start, end - start));
      }
      start = end + 1;
    }
    return files;
  }

  // The same from `git show`, each file's lines decoded in its codec.
  FileLines gitShowLines() const {
    QProcess git;
    git.setWorkingDirectory(repo.path());
    git.start(QStringLiteral("git"), {QStringLiteral("show"), QStringLiteral("--format="),
                                      QStringLiteral("--no-color"), QStringLiteral("-M"), sha});
    EXPECT_TRUE(git.waitForFinished(30000));
    std::map<QString, Codec> codecs;
    for (const FileCase& file : fileCases()) codecs[file.path] = file.codec;
    FileLines files;
    std::vector<QString>* lines = nullptr;
    Codec codec = Codec::utf8;
    bool inHunk = false;
    for (const QByteArray& line : git.readAllStandardOutput().split('\n')) {
      if (line.startsWith("diff --git ")) {
        // Takes what follows the last " b/": "diff --git a/tool.py b/moved/tool.py" gives
        // moved/tool.py. This relies on the test paths containing no such sequence and no
        // characters that git would quote. Deleted files have a "b/" path on this line too.
        const QString path = QString::fromUtf8(line.mid(line.lastIndexOf(" b/") + 3));
        lines = &files[path];
        codec = codecs.count(path) ? codecs[path] : Codec::utf8;
        // Until the next "@@" line the lines are file headers. Without this reset, "--- a/..." and
        // "+++ b/..." would be taken for removed and added lines.
        inHunk = false;
      } else if (line.startsWith("@@")) {
        inHunk = true;
      } else if (inHunk && lines && !line.isEmpty() && (line[0] == '+' || line[0] == '-' || line[0] == ' ')) {
        lines->push_back(QChar::fromLatin1(line[0]) + decoded(line.mid(1), codec));
      }
    }
    return files;
  }

  GitRepo repo;
  QString sha;
  std::shared_ptr<RepositoryDocument> document;
  // Members are destroyed from the bottom up, so the fixture lets go of the controller before the
  // window and this transport, and of the document before the repository.
  SilentTransport transport;
  QWidget window;
  std::shared_ptr<CommitDiffTextViewController> controller;
};

}  // namespace

TEST_F(CommitDiffTextTest, EveryFileReadsAsGitShowsIt) {
  document->setSelectedChangesets({Changeset::forCommit(commit(*document, sha))});
  ASSERT_TRUE(showsWholeDiff());

  const FileLines shown = shownLines();
  const FileLines expected = gitShowLines();
  for (const FileCase& file : fileCases()) {
    SCOPED_TRACE(file.name);
    // A fatal check, because `at` below throws for a missing path.
    ASSERT_TRUE(shown.count(file.path)) << "the file is not in the view";
    ASSERT_TRUE(expected.count(file.path)) << "git does not show the file";
    EXPECT_EQ(shown.at(file.path), expected.at(file.path));
    // A binary file has no lines; every other file here has some.
    EXPECT_EQ(expected.at(file.path).empty(), QByteArrayView(file.name) == "binary");
  }
  // The loop above would not notice a file that only one side has. Both maps are sorted by path,
  // so the lists can be compared without regard to the order in which the files were shown.
  std::vector<QString> shownPaths, expectedPaths;
  for (const auto& [path, lines] : shown) shownPaths.push_back(path);
  for (const auto& [path, lines] : expected) expectedPaths.push_back(path);
  EXPECT_EQ(shownPaths, expectedPaths) << "each file once, and no other";
}
