/*
 * Hands session folders to a Keel2DocumentController and checks that a session which cannot be
 * opened yields no document and an exactly worded error. A table pairs a function that writes a
 * session with the message and reason expected for it. The loop makes one session at a time, opens
 * it, waits for the asynchronous answer and compares the texts. For merge sessions it also reads
 * the status file left in the session folder.
 */
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "handoff/DiffToolMetaData.h"
#include "handoff/DifftoolOptions.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/MetadataFile.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/Document.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace vantry;
using test::pumpMainUntil;

namespace {

// Session folders handed to the kit's document controller, as the
// application gets them from the tool.
class SessionOpening : public test::GitRepositoryFixture {
 protected:
  // The committed f.txt gives the merge cases a real file inside a real work tree, so only the
  // part a case spoils can make it fail.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("f.txt"), "one\n");
    commitAll();
  }
  // Documents are closed here, while the controller and the repository still exist; members are
  // destroyed only after TearDown has returned.
  void TearDown() override {
    for (const auto& document : controller.documents()) document->close();
    GitRepositoryFixture::TearDown();
  }

  struct Opened {
    platform::ui::Document* document = nullptr;
    std::optional<platform::ui::DocumentError> error;
  };
  // Turns the callback interface into a plain return value by pumping the main loop until the
  // callback has run. The callback writes to this function's locals by reference, so the wait must
  // come before the return.
  Opened open(const QString& folder) {
    Opened result;
    bool finished = false;
    controller.openDocument(QUrl::fromLocalFile(folder), true,
                            [&](platform::ui::Document* document, bool, auto error) {
                              result.document = document;
                              result.error = error;
                              finished = true;
                            });
    EXPECT_TRUE(pumpMainUntil([&] { return finished; }));
    return result;
  }

  test::ScriptedAlerts alerts;
  // Declaration order matters from here on: defaults needs the folder's path, the controller needs
  // defaults, and the installation needs the controller. Destruction runs the other way, so the
  // installation ends before its controller does.
  QTemporaryDir m_defaultsFolder;
  // Stands for a place in no git work tree, so the system's temporary folder must not itself lie
  // inside a repository.
  QTemporaryDir m_outside;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
};

QString metadataFile(const QString& folder, const char* name) {
  return folder + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

// Each error says which key or file of the session is wrong, and why.
TEST_F(SessionOpening, ASessionThatCannotOpenSaysWhatIsWrongWithIt) {
  // The path appears in reasons that are compared exactly; once canonical, it reads the same
  // whether or not symbolic links are resolved on the way.
  const QString outside = QFileInfo(m_outside.path()).canonicalFilePath();
  const QString missing = outside + QStringLiteral("/missing");
  struct Case {
    const char* name;
    // Writes the session into its folder; answers the folder.
    std::function<QString()> make;
    QString message;
    // The reason; a "%1" left in it stands for the session folder.
    QString reason;
  };
  // The returned function captures by value because it runs later, in the loop, when the arguments
  // given here are gone.
  auto merge = [](const QString& repo, const QString& file) {
    return [repo, file] { return MergeToolMetaData::create(repo, file).path(); };
  };
  // Creates a complete session first and then overwrites its metadata, so the contents are the
  // only thing wrong with it.
  auto mergeWithMetadata = [&](const QByteArray& contents) {
    return [this, contents] {
      const QString folder = MergeToolMetaData::create(root, path(QStringLiteral("f.txt"))).path();
      MetadataFile::writeAtomically(metadataFile(folder, ".vantry-mergetool"), contents);
      return folder;
    };
  };
  auto difftool = [](const QString& repo) {
    return [repo] {
      const DiffToolMetaData metadata(
          DifftoolOptions(repo, 777, std::nullopt, std::nullopt, QStringLiteral("/dev/null"),
                          QStringLiteral("/dev/null"), QStringLiteral("x.txt"), false, false, false, false));
      metadata.writeToSessionFolder();
      return metadata.sessionFolderPath();
    };
  };
  const QString mergeFailed = QStringLiteral("The merge session could not be opened.");
  const QString difftoolFailed = QStringLiteral("The difftool session could not be opened.");
  // Reasons completed with arg() name paths known now. The metadata reasons keep their "%1", since
  // that folder exists only after make() has run.
  const std::vector<Case> cases = {
      {"merge metadata without a key", mergeWithMetadata(R"({"repo":"/r","path":"/p"})"), mergeFailed,
       QStringLiteral("The session file %1/.vantry-mergetool has no valid \"fileToMerge\"")},
      {"merge metadata that is no JSON", mergeWithMetadata("{"), mergeFailed,
       QStringLiteral("The session file %1/.vantry-mergetool is not a JSON object")},
      {"merge metadata that is a pipe",
       [this] {
         const QString folder = MergeToolMetaData::create(root, path(QStringLiteral("f.txt"))).path();
         const QString file = metadataFile(folder, ".vantry-mergetool");
         // mkfifo fails if the name is taken, so the regular file goes first. Opening a pipe for
         // reading normally blocks until a writer comes, so this case also shows that the open
         // comes to an end.
         QFile::remove(file);
         EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         return folder;
       },
       mergeFailed, QStringLiteral("Could not read %1/.vantry-mergetool: it is not a regular file")},
      {"merge repo that is the root folder", merge(QStringLiteral("/"), QStringLiteral("/f.txt")),
       mergeFailed, QStringLiteral("The session's \u201Crepo\u201D is /, which is in no git work tree.")},
      {"merge repo that is missing", merge(missing, missing + QStringLiteral("/f.txt")), mergeFailed,
       QStringLiteral("The session's \u201Crepo\u201D is %1, which is not a folder.").arg(missing)},
      {"merge file outside its repo", merge(root, outside + QStringLiteral("/f.txt")), mergeFailed,
       QStringLiteral(
           "The session's \u201CfileToMerge\u201D is %1/f.txt, which is not inside its repository %2.")
           .arg(outside, root)},
      {"difftool repo that is the root folder", difftool(QStringLiteral("/")), difftoolFailed,
       QStringLiteral("The session's \u201Crepo\u201D is /, which is in no git work tree.")},
      {"difftool repo outside every work tree", difftool(outside), difftoolFailed,
       QStringLiteral("The session's \u201Crepo\u201D is %1, which is in no git work tree.").arg(outside)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = c.make();
    const Opened opened = open(folder);
    EXPECT_EQ(opened.document, nullptr);
    // An assertion rather than an expectation, because the lines below dereference the error.
    ASSERT_TRUE(opened.error.has_value());
    EXPECT_EQ(opened.error->message().toStdString(), c.message.toStdString());
    // For a folder /tmp/s, "%1/.vantry-mergetool" becomes "/tmp/s/.vantry-mergetool"; a reason
    // without the mark passes through unchanged.
    const QString reason = QString(c.reason).replace(QStringLiteral("%1"), folder);
    EXPECT_EQ(opened.error->reason().toStdString(), reason.toStdString());
    // The expected message tells merge cases from difftool ones. The status must be exactly "-2",
    // with no newline, and a missing file fails the check too.
    if (c.message == mergeFailed) {
      QFile status(folder + QStringLiteral("/status"));
      EXPECT_TRUE(status.open(QIODevice::ReadOnly) && status.readAll() == "-2")
          << "the waiting tool hears that the session failed to open";
    }
    QDir(folder).removeRecursively();
  }
}
