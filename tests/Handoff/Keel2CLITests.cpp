/*
 * Checks how command words become an invocation, and what the parser answers when they do not.
 * Both tests are tables of word lists fed to Keel2CLI::parse, whose result holds either an
 * invocation or an exit status with text. The first table inspects the invocation through a
 * callback for each case. The second expects no invocation, the usage status and an error message,
 * and then looks at the help texts. A new subcommand or option needs a row in one or both tables.
 */
#include "cli/Keel2CLI.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantry;
using Command = Keel2CLI::Command;

namespace {

std::vector<std::string> args(std::initializer_list<const char*> words) {
  return {words.begin(), words.end()};
}

TEST(Keel2CLI, ParsesSubcommands) {
  // The test's own home: a first word is a path only when it exists.
  ASSERT_TRUE(QDir::home().mkpath(QStringLiteral("src/app/lib")));
  // The callbacks take the invocation as auto&, so each row checks just the fields that matter to
  // it. The name goes into the failure trace.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::function<void(const Keel2CLI::Invocation&)> check;
  };
  const std::vector<Case> cases = {
      {"nothing is open",
       {},
       [](auto& i) {
         // No words at all still mean a command: open, with no repository chosen.
         EXPECT_EQ(i.command, Command::open);
         EXPECT_FALSE(i.repo);
       }},
      {"a path is open", args({"~/src/app/lib"}),
       [](auto& i) {
         EXPECT_EQ(i.command, Command::open);
         // The tilde is kept as typed; the parser recognises the existing folder but does not put
         // the expanded path into the invocation.
         EXPECT_EQ(i.repo, QStringLiteral("~/src/app/lib"));
       }},
      {"open with path", args({"open", "x y"}), [](auto& i) { EXPECT_EQ(i.repo, QStringLiteral("x y")); }},
      {"compare", args({"compare", "a", "b c", "ü"}),
       [](auto& i) {
         EXPECT_EQ(i.command, Command::compare);
         // Words arrive already split, so a space inside one must survive, and the bytes of ü must
         // be decoded as UTF-8.
         EXPECT_EQ(i.files, (QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("ü")}));
       }},
      {"merge", args({"merge", "f.txt"}),
       [](auto& i) {
         EXPECT_EQ(i.command, Command::merge);
         EXPECT_EQ(i.file, QStringLiteral("f.txt"));
       }},
      {"diff with one revision", args({"diff", "main"}),
       [](auto& i) {
         EXPECT_EQ(i.command, Command::diff);
         EXPECT_EQ(i.revspecA, QStringLiteral("main"));
         EXPECT_FALSE(i.revspecB);
         EXPECT_TRUE(i.paths.isEmpty());
         EXPECT_FALSE(i.repo);
       }},
      {"diff with repo anywhere", args({"diff", "HEAD~1", "-r", "../other", "HEAD", "src/x.c", "b"}),
       [](auto& i) {
         // The option may stand between positional words. With "-r ../other" taken out, HEAD~1,
         // HEAD, src/x.c and b remain: the first two are revisions and the rest are paths.
         EXPECT_EQ(i.repo, QStringLiteral("../other"));
         EXPECT_EQ(i.revspecA, QStringLiteral("HEAD~1"));
         EXPECT_EQ(i.revspecB, QStringLiteral("HEAD"));
         EXPECT_EQ(i.paths, (QStringList{QStringLiteral("src/x.c"), QStringLiteral("b")}));
       }},
      {"diff --repo=", args({"diff", "--repo=/r", "main"}),
       [](auto& i) {
         EXPECT_EQ(i.repo, QStringLiteral("/r"));
         EXPECT_FALSE(i.separated);
       }},
      {"diff with paths after --", args({"diff", "HEAD", "--", "Makefile", "-r", "--"}),
       [](auto& i) {
         EXPECT_EQ(i.revspecA, QStringLiteral("HEAD"));
         // The separator ends the revisions, so Makefile does not slide into the free second
         // place. Only the first "--" separates; the later one is a path.
         EXPECT_FALSE(i.revspecB);
         EXPECT_TRUE(i.separated);
         EXPECT_EQ(i.paths,
                   (QStringList{QStringLiteral("Makefile"), QStringLiteral("-r"), QStringLiteral("--")}));
         EXPECT_FALSE(i.repo) << "an option's name after -- is a path";
       }},
      {"diff with two revisions and nothing after --", args({"diff", "a", "-r", "/r", "b", "--"}),
       [](auto& i) {
         EXPECT_EQ(i.repo, QStringLiteral("/r"));
         EXPECT_EQ(i.revspecA, QStringLiteral("a"));
         EXPECT_EQ(i.revspecB, QStringLiteral("b"));
         // The separator is recorded even when no path follows it, so the invocation still tells
         // "a b --" from "a b".
         EXPECT_TRUE(i.separated);
         EXPECT_TRUE(i.paths.isEmpty());
       }},
      {"mergetool with an empty base",
       args({"_mergetool", "--base", "", "--local", "l", "--remote", "r", "--merged", "m"}),
       [](auto& i) {
         EXPECT_EQ(i.command, Command::mergetool);
         // The optional must hold an empty string here. An optional without a value would not
         // compare equal, so a base given as empty stays distinct from one not given.
         EXPECT_EQ(i.base, QString());
         EXPECT_EQ(i.merged, QStringLiteral("m"));
       }},
      {"mergetool values that start with a dash",
       args({"_mergetool", "--base=-b", "--local=-l", "--remote=-r", "--merged=-m.txt"}),
       [](auto& i) {
         // The form with "=" ties the value to its option, so a file name such as -m.txt is not
         // read as an option itself.
         EXPECT_EQ(i.merged, QStringLiteral("-m.txt"));
         EXPECT_EQ(i.local, QStringLiteral("-l"));
       }},
      {"difftool without base", args({"_difftool", "--local", "/tmp/l", "--remote", "r", "--merged", "m"}),
       [](auto& i) {
         EXPECT_EQ(i.command, Command::difftool);
         // The base is optional for _difftool, whereas _mergetool without one is a usage error in
         // the next test.
         EXPECT_FALSE(i.base);
         EXPECT_EQ(i.local, QStringLiteral("/tmp/l"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = Keel2CLI::parse(c.words);
    // This must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(result.invocation.has_value()) << result.errorOutput;
    c.check(*result.invocation);
  }
}

TEST(Keel2CLI, UsageErrorsAndHelp) {
  // Three words before "--" are an error because all of them stand on the revision side, where two
  // is the limit. Without the separator the third would count as a path, as src/x.c does in the
  // test above.
  const std::vector<std::pair<const char*, std::vector<std::string>>> errors = {
      {"compare without files", args({"compare"})},
      {"merge without file", args({"merge"})},
      {"diff without revision", args({"diff"})},
      {"diff with three revisions before --", args({"diff", "a", "b", "c", "--", "f"})},
      {"mergetool without base", args({"_mergetool", "--local", "l", "--remote", "r", "--merged", "m"})},
      {"difftool without merged", args({"_difftool", "--local", "l", "--remote", "r"})},
      {"unknown option", args({"merge", "--bogus", "f"})},
  };
  for (const auto& [name, words] : errors) {
    SCOPED_TRACE(name);
    const auto result = Keel2CLI::parse(words);
    EXPECT_FALSE(result.invocation.has_value());
    EXPECT_EQ(result.exitCode, Keel2CLI::kUsageErrorStatus);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(result.errorOutput.rfind("Error: ", 0), 0u) << result.errorOutput;
  }

  const auto help = Keel2CLI::parse(args({"--help"}));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Open a repository or conflicted files in Vantry."), std::string::npos);
  for (const char* shown : {"open", "compare", "merge", "diff", "Open a repository in Vantry"}) {
    EXPECT_NE(help.output.find(shown), std::string::npos) << shown;
  }
  // The two subcommands with a leading underscore parse normally but must stay out of the help
  // that users read.
  EXPECT_EQ(help.output.find("_mergetool"), std::string::npos);
  EXPECT_EQ(help.output.find("_difftool"), std::string::npos);

  const auto diffHelp = Keel2CLI::parse(args({"help", "diff"}));
  EXPECT_NE(diffHelp.output.find("First commit to compare. (Branch name, tag, SHA, etc…)"),
            std::string::npos);
  EXPECT_NE(diffHelp.output.find("-r,--repo"), std::string::npos);
}

}  // namespace
