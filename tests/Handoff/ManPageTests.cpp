/*
 * Compares the manual page with what the command really offers, and checks the version output and
 * the lookup of the application. The page test takes the help text as the authority: it collects
 * subcommands from the root help, gathers options from the help of each, and then searches the
 * page for all of them. An option added to the parser therefore fails here until it is documented.
 * The lookup test builds an installed tree and a build tree from empty files in a temporary
 * folder.
 */
#include "cli/ApplicationLauncher.h"
#include "cli/Keel2CLI.h"
#include "platform/ProgramLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QString helpOf(const std::vector<std::string>& words) {
  const Keel2CLI::ParseResult result = Keel2CLI::parse(words);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so works only
  // in a void function.
  EXPECT_EQ(result.exitCode, 0);
  return QString::fromStdString(result.output);
}

// The manual page's text as a reader sees it: roff's escaped hyphens plain.
QString manualPage() {
  QFile file(QStringLiteral(VANTRY_MAN_PAGE));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << VANTRY_MAN_PAGE;
  return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

TEST(VantryManPage, NamesEverySubcommandAndOptionThatTheHelpLists) {
  const QString page = manualPage();
  // The subcommands the help lists, and those git runs, which it hides.
  const QString rootHelp = helpOf({"--help"});
  QStringList subcommands = {QStringLiteral("_mergetool"), QStringLiteral("_difftool")};
  // The text before the heading is cut off, so that indented lines above it are not taken for
  // subcommands.
  const QString listed = rootHelp.mid(rootHelp.indexOf(QStringLiteral("Subcommands:")));
  // A subcommand line is two spaces, a lowercase name and white space. The multiline option lets ^
  // match at each line instead of only at the start of the text.
  static const QRegularExpression subcommandLine(QStringLiteral("^  ([a-z][a-z-]*)\\s"),
                                                 QRegularExpression::MultilineOption);
  for (auto it = subcommandLine.globalMatch(listed); it.hasNext();) subcommands.append(it.next().captured(1));
  // Two names are given above, so at least four must come from the help. Without this floor, a
  // changed help layout could match nothing and let the loops pass unnoticed.
  ASSERT_GE(subcommands.size(), 6) << rootHelp.toStdString();

  // The lookbehind refuses a hyphen inside a word, so "merge-base" yields no option, while
  // "-r,--repo" yields both -r and --repo.
  static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[A-Za-z][\\w-]*)"));
  QSet<QString> options;
  for (const QString& subcommand : std::as_const(subcommands)) {
    SCOPED_TRACE(subcommand.toStdString());
    // An entry is the name right after a bold macro at the start of a line; a mention in running
    // text does not count.
    EXPECT_TRUE(page.contains(QStringLiteral("\n.B ") + subcommand) ||
                page.contains(QStringLiteral("\n.BR ") + subcommand) ||
                page.contains(QStringLiteral("\n.BI ") + subcommand))
        << "the manual page gives " << subcommand.toStdString() << " no entry of its own";
    const QString help = helpOf({subcommand.toStdString(), "--help"});
    for (auto it = option.globalMatch(help); it.hasNext();) options.insert(it.next().captured(1));
  }
  for (auto it = option.globalMatch(rootHelp); it.hasNext();) options.insert(it.next().captured(1));
  // These known names show that the pattern still finds long and short options, including those of
  // the hidden subcommands.
  for (const char* expected : {"--help", "--version", "-V", "--repo", "--base", "--merged"})
    EXPECT_TRUE(options.contains(QLatin1String(expected))) << "the help no longer lists " << expected;
  for (const QString& name : std::as_const(options)) {
    // Whole names only: a page that had --base-file but not --base would otherwise pass for
    // --base.
    const QRegularExpression word(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(name) +
                                  QStringLiteral("(?![\\w-])"));
    EXPECT_TRUE(page.contains(word)) << "the manual page does not document " << name.toStdString();
  }
}

TEST(VantryManPage, ListsTheExitStatusesOfAMerge) {
  const QString page = manualPage();
  const QString statuses = page.mid(page.indexOf(QStringLiteral(".SH EXIT STATUS")));
  for (int status : {0, 1, Keel2CLI::kUsageErrorStatus, 253, 254, 255}) {
    // The newline closes the number, so an entry for 128 cannot satisfy the search for 1.
    EXPECT_TRUE(statuses.contains(QStringLiteral(".B %1\n").arg(status))) << status;
  }
}

TEST(Keel2CLIVersion, PrintsTheVersionAndSucceeds) {
  for (const char* word : {"--version", "-V"}) {
    SCOPED_TRACE(word);
    const Keel2CLI::ParseResult result = Keel2CLI::parse({word});
    // Printing the version leaves nothing to run, so there is no invocation, yet the status is
    // success.
    EXPECT_FALSE(result.invocation.has_value());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, std::string("vantry ") + VANTRY_VERSION + "\n");
    EXPECT_TRUE(result.errorOutput.empty()) << result.errorOutput;
  }
}

// The command of an installed tree starts the application in the tree's
// program folder; the build tree's, the one beside it.
TEST(ApplicationLauncherLookup, TheToolFindsTheApplicationOfItsOwnCopy) {
  QTemporaryDir root;
  // Results are compared as text, so the root is made canonical in case the temporary folder is
  // reached through a symbolic link.
  const QString prefix = QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/prefix");
  const QString installedTool =
      prefix + QLatin1Char('/') + platform::ProgramLayout::binFolderName() + QStringLiteral("/vantry");
  const QString installedApplication =
      prefix + QLatin1Char('/') + platform::ProgramLayout::programFolderName() + QStringLiteral("/Vantry");
  const QString buildTool = QFileInfo(root.path()).canonicalFilePath() + QStringLiteral("/build/bin/vantry");
  const QString buildApplication = QFileInfo(buildTool).path() + QStringLiteral("/Vantry");
  for (const QString& path : {installedTool, installedApplication, buildTool, buildApplication}) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Empty files with the owner's execute bit are enough to play the programs; nothing is
    // started.
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  EXPECT_EQ(ApplicationLauncher::applicationOfTool(installedTool), installedApplication);
  EXPECT_EQ(ApplicationLauncher::applicationOfTool(buildTool), buildApplication);
  ASSERT_TRUE(QFile::remove(installedApplication));
  // The build tree still has its application at this point, but a tool whose own copy is gone must
  // report none rather than borrow another tree's.
  EXPECT_EQ(ApplicationLauncher::applicationOfTool(installedTool), std::nullopt);
}

}  // namespace
