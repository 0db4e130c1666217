/*
 * Turns the tool's command line into an Invocation and dispatches it to the matching function of
 * Subcommands. Parsing first rewrites the words (help requests, the implied `open`, the paths
 * after diff's "--"), then lets a freshly built CLI11 tree fill raw strings, and last converts
 * those strings to Qt types. Help, version and usage errors come back as a result without an
 * invocation, so parse itself prints nothing. Running is a separate step that takes only the
 * Invocation.
 */
#include "cli/Keel2CLI.h"

#include "cli/RepositoryLocator.h"
#include "cli/Subcommands.h"
#include "cli/ToolError.h"

#include <QFile>

#include <CLI/CLI.hpp>

#include <algorithm>

namespace vantry {

namespace {

// Must name the same subcommands as Tree registers. A name missing here would be taken for an
// argument of `open` and, unless a file of that name exists, refused as a path that does not
// exist.
const std::vector<std::string> kSubcommandNames = {"open", "compare",    "merge",
                                                   "diff", "_mergetool", "_difftool"};

// Decodes the bytes as Qt decodes file names, so that a path from the command line leads back to
// the same file. Revisions go through it too.
QString text(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QStringList texts(const std::vector<std::string>& values) {
  QStringList result;
  for (const std::string& value : values) result.append(text(value));
  return result;
}

// The raw values CLI11 fills; turned into an Invocation after parsing.
struct Values {
  std::string repo, file, revspecA, revspecB, base, local, remote, merged;
  std::vector<std::string> files, paths;
};

// The options hold references into `values`, and the pointers refer to objects that `root` owns,
// so all of them are valid only as long as this Tree lives. Parsing fills `values`; invocation()
// may be called only after a parse that succeeded.
struct Tree {
  CLI::App root{"Open a repository or conflicted files in Vantry.", "vantry"};
  Values values;
  CLI::App* open = nullptr;
  CLI::App* compare = nullptr;
  CLI::App* merge = nullptr;
  CLI::App* diff = nullptr;
  CLI::App* mergetool = nullptr;
  CLI::App* difftool = nullptr;
  CLI::Option* openRepo = nullptr;
  CLI::Option* diffRepo = nullptr;
  CLI::Option* diffRevspecB = nullptr;
  CLI::Option* difftoolBase = nullptr;

  Tree() {
    // Exactly one subcommand is required, which is why parse puts in `open` when the user names
    // none.
    root.require_subcommand(1);
    root.set_version_flag("-V,--version", std::string("vantry ") + VANTRY_VERSION);
    open = root.add_subcommand("open", "Open a repository in Vantry");
    // A positional is named in help, usage and errors by its name alone, so
    // the name is what the user reads and no type name repeats it.
    openRepo = open->add_option("PATH", values.repo, "The path of the repository to open.")->type_name("");

    compare = root.add_subcommand("compare", "Compare files in Vantry.");
    compare->add_option("FILE", values.files, "The files to open.")->required()->type_name("");

    merge = root.add_subcommand("merge", "Open conflicted file in Vantry's merge tool.");
    merge->add_option("FILE", values.file, "The conflicted files to open.")->required()->type_name("");

    diff = root.add_subcommand("diff", "Compare files between 2 revisions.");
    diffRepo = diff->add_option("-r,--repo", values.repo, "The path to the repository.")->type_name("DIR");
    // CLI11 fills positionals in the order they are added, so these three must stay in this order:
    // `diff a b c d` gives a and b as the commits and c and d as paths.
    diff->add_option("COMMIT-A", values.revspecA, "First commit to compare. (Branch name, tag, SHA, etc…)")
        ->required()
        ->type_name("");
    diffRevspecB = diff->add_option("COMMIT-B", values.revspecB,
                                    "Second commit to compare. If omitted, commit-a will be compared to the "
                                    "working directory.")
                       ->type_name("");
    diff->add_option("PATH", values.paths,
                     "Files to compare. Relative to the root of the repository's work tree.")
        ->type_name("");

    mergetool = root.add_subcommand("_mergetool",
                                    "Used by 'git mergetool'. You probably want 'vantry merge …' instead.");
    // An empty group name keeps the subcommand out of the help while it can still be called.
    mergetool->group("");
    for (auto [name, value] :
         {std::pair{"--base", &values.base}, std::pair{"--local", &values.local},
          std::pair{"--remote", &values.remote}, std::pair{"--merged", &values.merged}}) {
      mergetool->add_option(name, *value)->required()->type_name("PATH");
    }

    difftool = root.add_subcommand("_difftool",
                                   "Used by 'git difftool'. You probably want 'vantry diff …' instead.");
    difftool->group("");
    difftoolBase = difftool->add_option("--base", values.base)->type_name("PATH");
    for (auto [name, value] : {std::pair{"--local", &values.local}, std::pair{"--remote", &values.remote},
                               std::pair{"--merged", &values.merged}}) {
      difftool->add_option(name, *value)->required()->type_name("PATH");
    }
  }

  // Optional fields are set by whether the option was given, not by whether its string is empty,
  // so an omitted COMMIT-B stays distinct from an empty one.
  Keel2CLI::Invocation invocation() const {
    Keel2CLI::Invocation result;
    if (open->parsed()) {
      result.command = Keel2CLI::Command::open;
      if (openRepo->count() > 0) result.repo = text(values.repo);
    } else if (compare->parsed()) {
      result.command = Keel2CLI::Command::compare;
      result.files = texts(values.files);
    } else if (merge->parsed()) {
      result.command = Keel2CLI::Command::merge;
      result.file = text(values.file);
    } else if (diff->parsed()) {
      result.command = Keel2CLI::Command::diff;
      if (diffRepo->count() > 0) result.repo = text(values.repo);
      result.revspecA = text(values.revspecA);
      if (diffRevspecB->count() > 0) result.revspecB = text(values.revspecB);
      result.paths = texts(values.paths);
    } else {
      // Since one subcommand is required, what is left here is one of the two hidden entries. They
      // share their fields, except that --base is required for _mergetool and may be absent for
      // _difftool.
      result.command = mergetool->parsed() ? Keel2CLI::Command::mergetool : Keel2CLI::Command::difftool;
      if (mergetool->parsed() || difftoolBase->count() > 0) result.base = text(values.base);
      result.local = text(values.local);
      result.remote = text(values.remote);
      result.merged = text(values.merged);
    }
    return result;
  }
};

bool isHelpWord(const std::string& word) { return word == "-h" || word == "--help"; }
bool isVersionWord(const std::string& word) { return word == "-V" || word == "--version"; }

// Builds a result with no invocation, the error text and the usage status. With "diff" as the
// subcommand the hint reads "Run 'vantry diff --help' for usage."; with an empty one it reads "Run
// 'vantry --help' for usage."
Keel2CLI::ParseResult usageError(const std::string& message, const std::string& subcommand) {
  Keel2CLI::ParseResult result;
  result.errorOutput = "Error: " + message + "\nRun 'vantry " + (subcommand.empty() ? "" : subcommand + " ") +
                       "--help' for usage.\n";
  result.exitCode = Keel2CLI::kUsageErrorStatus;
  return result;
}

}  // namespace

Keel2CLI::ParseResult Keel2CLI::parse(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  // "help [subcommand]" is a help request, as "--help" is.
  if (!words.empty() && words.front() == "help") {
    // `help diff` becomes `diff --help`. A lone `help` becomes `--help`, which counts as a help
    // word below and so is not handed to `open`.
    words.erase(words.begin());
    words.push_back("--help");
  }
  // A first word that names no subcommand (or nothing at all) is `open`'s.
  const bool implicitOpen = words.empty() || (!isHelpWord(words.front()) && !isVersionWord(words.front()) &&
                                              std::find(kSubcommandNames.begin(), kSubcommandNames.end(),
                                                        words.front()) == kSubcommandNames.end());
  if (implicitOpen && !words.empty() && !words.front().starts_with('-')) {
    // A word that names no file or folder either is most likely a mistyped
    // subcommand; there is nothing to open in any case. Options are left
    // to the parser.
    const QString typed = text(words.front());
    if (!RepositoryLocator::exists(typed)) return usageError(ToolError::noSuchPath(typed).what(), {});
  }
  // `vantry /src/project` becomes `open /src/project`, and an empty command line becomes `open`.
  // From here on `words` has at least one element, which the front() below relies on.
  if (implicitOpen) words.insert(words.begin(), "open");

  // What follows diff's "--" is paths alone, as in git; the parser would
  // take the first of them for a revision.
  std::optional<std::vector<std::string>> separatedPaths;
  if (words.front() == "diff") {
    for (std::size_t k = 1; k < words.size(); ++k) {
      if (words[k] == "-r" || words[k] == "--repo") {
        // Steps over the option's value, so that a value is never examined as the separator.
        ++k;
      } else if (words[k] == "--") {
        // The paths are copied before the resize drops them. `diff A B -- x y` leaves `diff A B`
        // for the parser and keeps x and y aside.
        separatedPaths.emplace(words.begin() + std::ptrdiff_t(k) + 1, words.end());
        words.resize(k);
        break;
      }
    }
  }

  Tree tree;
  // CLI11's parse over a vector takes its words from the back, so it expects them in reverse
  // order.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  ParseResult result;
  try {
    tree.root.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The root's help shows the chosen subcommand's, named "vantry <name>".
    result.output = tree.root.help();
    return result;
  } catch (const CLI::CallForVersion&) {
    result.output = tree.root.version() + "\n";
    return result;
  } catch (const CLI::ParseError& error) {
    // CLI11's help and version signals are parse errors as well, so their handlers have to stand
    // before this one. The name stays empty when parsing failed before any subcommand was reached,
    // and the hint then points to the general help.
    std::string subcommand;
    for (const CLI::App* sub : tree.root.get_subcommands()) subcommand = sub->get_name();
    return usageError(error.what(), subcommand);
  }
  result.invocation = tree.invocation();
  if (separatedPaths) {
    // Only words before "--" went through the parser, so a path here is a third positional: `diff
    // A B C -- x` is refused, naming C.
    if (!result.invocation->paths.isEmpty()) {
      return usageError("A diff compares at most two revisions; '" +
                            result.invocation->paths.front().toStdString() +
                            "' stands before '--' after them.",
                        "diff");
    }
    result.invocation->paths = texts(*separatedPaths);
    // Set even when nothing follows "--", so an empty path list after a separator can be told from
    // no separator.
    result.invocation->separated = true;
  }
  return result;
}

// Of the paths parsed for _mergetool only the merged one is passed on; _difftool passes on all but
// the base.
int Keel2CLI::run(const Invocation& invocation) {
  switch (invocation.command) {
    case Command::open:
      return Subcommands::open(invocation.repo);
    case Command::compare:
      return Subcommands::compare(invocation.files);
    case Command::merge:
      return Subcommands::merge(invocation.file);
    case Command::diff:
      return Subcommands::diff(invocation.repo, invocation.revspecA, invocation.revspecB, invocation.paths,
                               invocation.separated);
    case Command::mergetool:
      return Subcommands::mergetool(invocation.merged);
    case Command::difftool:
      return Subcommands::difftool(invocation.local, invocation.remote, invocation.merged);
  }
  // Reached only if `command` holds none of the enumerators. Without a default case, compilers can
  // warn when a new Command is not handled above.
  return 1;
}

}  // namespace vantry
