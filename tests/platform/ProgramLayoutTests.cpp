/*
 * Checks how the places of an application, a command, documents and data are worked out from
 * nothing but the folder a program runs from. SetUp builds three trees of empty executables in a
 * temporary folder: an installed prefix, a build tree and a bin/ folder without an application.
 * The tests give folders from these to a ProgramLayout and compare its answers; two of them first
 * move a tree or add a file to it.
 */
#include "platform/ProgramLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::ProgramLayout;

// An empty executable file (and its folders) at `path`.
void makeExecutable(const QString& path) {
  // Makes the missing parent folders and succeeds when they exist, since several executables share
  // one folder. A failed ASSERT leaves only this function, not SetUp.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // A newly written file has no execute bit, and a lookup may take only executable files for
  // programs.
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// An installed tree under a prefix with a space in its path, and a build
// tree whose programs sit in one bin/ folder, side by side in one folder.
class ProgramLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_root.isValid());
    // The temporary folder may be reached through a link; with links resolved, the expected
    // strings match a layout that resolves them too.
    const QString root = QFileInfo(m_root.path()).canonicalFilePath();
    m_prefix = root + QStringLiteral("/my prefix");
    m_bin = m_prefix + QLatin1Char('/') + ProgramLayout::binFolderName();
    m_programs = m_prefix + QLatin1Char('/') + ProgramLayout::programFolderName();
    makeExecutable(m_bin + QStringLiteral("/vantry"));
    makeExecutable(m_programs + QStringLiteral("/Vantry"));
    makeExecutable(m_programs + QStringLiteral("/chromawell"));
    m_build = root + QStringLiteral("/build/release");
    makeExecutable(m_build + QStringLiteral("/bin/vantry"));
    // Differs from the command by case alone, so the build tree needs a case-sensitive file
    // system.
    makeExecutable(m_build + QStringLiteral("/bin/Vantry"));
    // A bin/ folder with a command and no application anywhere.
    m_lone = root + QStringLiteral("/lone");
    makeExecutable(m_lone + QStringLiteral("/bin/vantry"));
  }

  QTemporaryDir m_root;
  QString m_prefix, m_bin, m_programs, m_build, m_lone;
};

TEST_F(ProgramLayoutTest, EachProgramFindsTheOthersRelativeToItsOwnFolder) {
  const QString share = m_prefix + QLatin1Char('/') + ProgramLayout::dataFolderName();
  struct Case {
    const char* name;
    QString folder;
    std::optional<QString> prefix;
    std::optional<QString> application;
    QString command;
    QString documents;
    std::optional<QString> data;
  };
  // The fixture makes no share folder, so the document and data paths must come from the folder
  // alone: /build/release/bin gives /build/release/share/vantry although nothing stands there.
  const std::vector<Case> cases = {
      {"the installed command", m_bin, m_prefix, m_programs + QStringLiteral("/Vantry"),
       m_bin + QStringLiteral("/vantry"), share + QStringLiteral("/vantry"), share},
      {"the installed application or a service", m_programs, m_prefix, m_programs + QStringLiteral("/Vantry"),
       m_bin + QStringLiteral("/vantry"), share + QStringLiteral("/vantry"), share},
      {"the build tree", m_build + QStringLiteral("/bin"), std::nullopt,
       m_build + QStringLiteral("/bin/Vantry"), m_build + QStringLiteral("/bin/vantry"),
       m_build + QStringLiteral("/share/vantry"), std::nullopt},
      {"a command with no application", m_lone + QStringLiteral("/bin"), std::nullopt, std::nullopt,
       m_lone + QStringLiteral("/bin/vantry"), m_lone + QStringLiteral("/share/vantry"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramLayout layout(c.folder);
    EXPECT_EQ(layout.installPrefix(), c.prefix);
    EXPECT_EQ(layout.isInstalled(), c.prefix.has_value());
    EXPECT_EQ(layout.applicationPath(), c.application);
    EXPECT_EQ(layout.commandPath(), c.command);
    EXPECT_EQ(layout.documentsFolder(), c.documents);
    EXPECT_EQ(layout.dataFolder(), c.data);
  }
}

TEST_F(ProgramLayoutTest, TheInstalledTreeWorksWhereverItIsMoved) {
  const QString moved = QFileInfo(m_root.path()).canonicalFilePath() + QStringLiteral("/elsewhere/deeper");
  // A rename needs the target's parent folder to exist, but not the target itself, so only the
  // parent is made.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
  ASSERT_TRUE(QDir().rename(m_prefix, moved));
  const ProgramLayout layout(moved + QLatin1Char('/') + ProgramLayout::binFolderName());
  EXPECT_EQ(layout.installPrefix(), moved);
  EXPECT_EQ(layout.applicationPath(),
            moved + QLatin1Char('/') + ProgramLayout::programFolderName() + QStringLiteral("/Vantry"));
}

TEST_F(ProgramLayoutTest, AnApplicationBesideTheCommandIsABuildTreesEvenUnderAnInstalledPrefix) {
  // A build tree's bin/ beside a prefix's program folder is still a build
  // tree: its own application is the one it starts.
  makeExecutable(m_bin + QStringLiteral("/Vantry"));
  // The same folder counts as installed in the table above; the one file added beside the command
  // is enough to change the answer.
  const ProgramLayout layout(m_bin);
  EXPECT_FALSE(layout.isInstalled());
  EXPECT_EQ(layout.applicationPath(), m_bin + QStringLiteral("/Vantry"));
}

}  // namespace
