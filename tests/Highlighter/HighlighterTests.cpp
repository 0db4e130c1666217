/*
 * Drives the process-wide highlighter, which runs Pygments in an embedded Python interpreter, and
 * checks the runs, lexer names and failures it reports. The tests share that interpreter, so what
 * one leaves in `sys.path` or `sys.modules` is seen by those after it. Python's environment
 * variables are set during static initialization, before the interpreter starts; the fixture then
 * starts it and swaps in the fake lexers. Test code that touches Python objects takes the GIL in a
 * scope of its own. Texts go through the fixture's helper as UTF-16, and the last test compares
 * that path with the UTF-8 streaming one.
 */
#include "Highlighter/Highlighter.h"

#include "platform/CancellationToken.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pybind11/embed.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

namespace py = pybind11;

using vantry::Highlighter;
using vantry::HighlightResult;
using vantry::Token;
using Name = vantry::Token::Name;

namespace {

// Lexers with a misbehaving stream, reachable by name through the module
// function the highlighter calls; every other name goes to Pygments.
const char* const kFakeLexers = R"(
import pygments.lexers as _lexers
from pygments.token import Token as _Token

if not hasattr(_lexers, "_vantry_original"):
    _lexers._vantry_original = _lexers.get_lexer_by_name
    stream_calls = []

    class _Fake:
        def __init__(self, name, items, error=None):
            self.name, self.items, self.error = name, items, error
        def get_tokens_unprocessed(self, text):
            stream_calls.append(self.name)
            yield from self.items
            if self.error:
                raise self.error

    _fakes = {
        "raising": _Fake("Raising", [(0, _Token.Keyword, "ab")], ValueError("lexer broke")),
        "badindex": _Fake("Bad", [(0, _Token.Keyword, "a"), ("x", _Token.Keyword, "b")]),
        "noindex": _Fake("Bad", [("", _Token.Keyword, "a")]),
        "outofrange": _Fake("Far", [(0, _Token.Keyword, "a"), (100, _Token.Keyword, "b")]),
        "negative": _Fake("Negative", [(-1, _Token.Keyword, "a")]),
        "loose": _Fake("Loose", [[0, _Token.Keyword, "ab"], ("3", "Token.Name.Tag", 7), (2, _Token.Text, " ")]),
        "counting": _Fake("Counting", [(0, _Token.Keyword, "ab")]),
    }

    def _patched(name, **options):
        if name in _fakes:
            return _fakes[name]
        return _lexers._vantry_original(name, **options)

    _lexers.get_lexer_by_name = _patched
    _lexers._vantry_stream_calls = stream_calls
)";

// Variables that would change where Python looks have no effect. They are
// set before main, when no other thread can read the environment: adding a
// variable later can move its table under readers on other threads.
[[maybe_unused]] const bool kPythonVariablesSet =
    ::setenv("PYTHONPATH", "/nonexistent-python-path", 1) == 0 &&
    ::setenv("PYTHONHOME", "/nonexistent-python-home", 1) == 0 &&
    ::setenv("PYTHONPYCACHEPREFIX", "/nonexistent-pycache", 1) == 0;

// Fixture without per-test state: its helpers are static and work on the shared highlighter and on
// the counter kept inside the Python module.
class HighlighterTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. A second run in the same process, as with
  // repeated tests, leaves the patch alone: the script looks for `_vantry_original` first, so the
  // patched function is not wrapped in itself and the call list is kept.
  static void SetUpTestSuite() {
    ASSERT_TRUE(kPythonVariablesSet);
    // Has to come before the GIL is taken: acquiring it needs an interpreter that is already
    // running.
    ASSERT_TRUE(Highlighter::shared().isAvailable());
    py::gil_scoped_acquire gil;
    py::exec(kFakeLexers);
  }

  // Counts how often a fake lexer's stream was really read. `get_tokens_unprocessed` is a
  // generator there, so its append runs when the first item is asked for, not when the method is
  // called. The count grows over the whole process, so compare it with an earlier value, not with
  // zero.
  static std::size_t streamCalls() {
    py::gil_scoped_acquire gil;
    return py::len(py::module_::import("pygments.lexers").attr("_vantry_stream_calls"));
  }

  // A null pointer means the argument is absent. An empty string is passed on as a name that is
  // present, which the file-name test relies on for its "" entry.
  static std::optional<HighlightResult> highlight(const QString& text, const char* lexer,
                                                  const char* filename = nullptr) {
    return Highlighter::shared().tokens(text, lexer ? std::optional(QString::fromUtf8(lexer)) : std::nullopt,
                                        filename ? std::optional(QString::fromUtf8(filename)) : std::nullopt);
  }
};

// Expected runs are given by their text, not by indexes. A wrong start or length still shows,
// because the test cuts the reported range out of the source and compares it.
struct ExpectedRun {
  Token token;
  QString text;  // the run's text in the highlighted text
};

// The run lists are exact, in order and number. Plain text and whitespace have no entry, so gaps
// between runs are normal, and neighbours of the same kind stay separate: the quote, the emoji and
// the closing quote are three string runs.
TEST_F(HighlighterTest, RunsCarryKindsAndUtf16Ranges) {
  struct Case {
    const char* name;
    const char* lexer;
    QString text;
    QString lexerName;
    std::vector<ExpectedRun> runs;
  };
  // The combining accent is a character of its own and the comment keeps its carriage return, so
  // the first run is 8 units long and `def` starts at 9. The emoji takes units 31 and 32, which
  // puts `@` at 35; counted in code points it would be at 34, and the comparison would fail from
  // the closing quote on.
  const QString pythonText =
      QString::fromUtf8("# cafe\u0301\r\ndef f(x):\n    return '\xF0\x9F\x98\x80' @ e\u0301\n");
  const QString cppText =
      QString::fromUtf8("#include <vector>\n// \xF0\x9F\x98\x80 note\r\nint main() { return 0x1F; }\n");
  const QString markdownText =
      QString::fromUtf8("# T\xC3\xADtulo \xF0\x9F\x98\x80\n\n*e\u0301mph* and **strong**\n");
  const std::vector<Case> cases = {
      {"python",
       "python",
       pythonText,
       QStringLiteral("Python"),
       {{Token(Token::Comment::single), QString::fromUtf8("# cafe\u0301\r")},
        {Token(Token::Keyword::any), QStringLiteral("def")},
        {Token(Name(Name::Function::any)), QStringLiteral("f")},
        {Token::punctuation(), QStringLiteral("(")},
        {Token(Name()), QStringLiteral("x")},
        {Token::punctuation(), QStringLiteral(")")},
        {Token::punctuation(), QStringLiteral(":")},
        {Token(Token::Keyword::any), QStringLiteral("return")},
        {Token::string(), QStringLiteral("'")},
        {Token::string(), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {Token::string(), QStringLiteral("'")},
        {Token(Token::Operator::any), QStringLiteral("@")},
        {Token(Name()), QString::fromUtf8("e\u0301")}}},
      {"c++",
       "cpp",
       cppText,
       QStringLiteral("C++"),
       {{Token(Token::Comment::preproc), QStringLiteral("#")},
        {Token(Token::Comment::preproc), QStringLiteral("include")},
        {Token(Token::Comment::preprocfile), QStringLiteral("<vector>")},
        {Token(Token::Comment::preproc), QStringLiteral("\n")},
        {Token(Token::Comment::single), QString::fromUtf8("// \xF0\x9F\x98\x80 note\r\n")},
        {Token(Token::Keyword::type), QStringLiteral("int")},
        {Token(Name(Name::Function::any)), QStringLiteral("main")},
        {Token::punctuation(), QStringLiteral("(")},
        {Token::punctuation(), QStringLiteral(")")},
        {Token::punctuation(), QStringLiteral("{")},
        {Token(Token::Keyword::any), QStringLiteral("return")},
        {Token::literal(), QStringLiteral("0x1F")},
        {Token::punctuation(), QStringLiteral(";")},
        {Token::punctuation(), QStringLiteral("}")}}},
      {"markdown",
       "markdown",
       markdownText,
       QStringLiteral("Markdown"),
       {{Token(Token::Generic::heading), QString::fromUtf8("# T\xC3\xADtulo \xF0\x9F\x98\x80")},
        {Token(Token::Generic::emph), QString::fromUtf8("*e\u0301mph*")},
        {Token(Token::Generic::strong), QStringLiteral("**strong**")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<HighlightResult> result = highlight(c.text, c.lexer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->lexerName, c.lexerName);
    // Stops the test on a mismatch, since the loop below indexes both lists with the same counter.
    ASSERT_EQ(result->tokens.size(), c.runs.size());
    qint64 previousEnd = 0;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& run = result->tokens[i];
      EXPECT_EQ(run.token, c.runs[i].token);
      // Runs may leave gaps but may not overlap or go backwards.
      EXPECT_GE(run.startIndex, previousEnd);
      // `mid` counts in UTF-16 units, so this holds only if the start and length are in those
      // units too.
      EXPECT_EQ(c.text.mid(run.startIndex, run.length), c.runs[i].text);
      previousEnd = run.startIndex + run.length;
    }
  }
}

// The emoji and the digit after it are two adjacent literals because a hex escape takes in every
// hex digit that follows: written as one, the last byte would read as `\x801`.
TEST_F(HighlighterTest, SurrogatesAndLineEndingsCountInUtf16Units) {
  // One emoji at the start: the next run starts two units in.
  const std::optional<HighlightResult> emoji = highlight(QString::fromUtf8("\xF0\x9F\x98\x80"
                                                                           "1"),
                                                         "python");
  ASSERT_TRUE(emoji);
  ASSERT_FALSE(emoji->tokens.empty());
  // Looks at the last run only, so the test does not depend on whether the emoji itself yields a
  // run.
  EXPECT_EQ(emoji->tokens.back().token, Token::literal());
  EXPECT_EQ(emoji->tokens.back().startIndex, 2);

  // A CR LF inside one comment counts two, and so do the indexes after it.
  const std::optional<HighlightResult> crlf = highlight(QStringLiteral("/* a\r\nb */x"), "c");
  ASSERT_TRUE(crlf);
  ASSERT_EQ(crlf->tokens.size(), 2u);
  EXPECT_EQ(crlf->tokens[0].token, Token(Token::Comment::multiline));
  EXPECT_EQ(crlf->tokens[0].startIndex, 0);
  // Slash, star, space, a, CR, LF, b, space, star, slash: 10 units. Were CR LF folded into one
  // line ending, this would be 9 and `x` would start at 9.
  EXPECT_EQ(crlf->tokens[0].length, 10);
  EXPECT_EQ(crlf->tokens[1].startIndex, 10);

  // A lone surrogate is one unit, like any other character of the BMP.
  QString lone = QStringLiteral("?x = 1");
  // Replaces the placeholder `?` with an unpaired high surrogate, which well-formed UTF-8 cannot
  // express.
  lone[0] = QChar(0xD800);
  const std::optional<HighlightResult> surrogate = highlight(lone, "python");
  ASSERT_TRUE(surrogate);
  // Without this flag the loop would pass when no name run came back at all.
  bool foundX = false;
  for (const auto& run : surrogate->tokens) {
    if (run.token == Token(Name())) {
      EXPECT_EQ(run.startIndex, 1);
      foundX = true;
    }
  }
  EXPECT_TRUE(foundX);

  // A leading U+FEFF is text, not a byte-order mark.
  const std::optional<HighlightResult> bom = highlight(QChar(0xFEFF) + QStringLiteral("1"), "python");
  ASSERT_TRUE(bom);
  ASSERT_FALSE(bom->tokens.empty());
  // Were the U+FEFF dropped, the digit would start at 0.
  EXPECT_EQ(bom->tokens.back().startIndex, 1);
}

TEST_F(HighlighterTest, LexerResolution) {
  struct Case {
    const char* name;
    const char* lexer;
    const char* filename;
    // Empty when no lexer is expected, in which case the highlighter must return no result.
    std::optional<QString> lexerName;
  };
  const std::vector<Case> cases = {
      {"alias wins over a non-matching file name", "python", "notes.unknownext", QStringLiteral("Python")},
      {"alias wins over a matching file name", "cpp", "script.py", QStringLiteral("C++")},
      {"unknown alias falls back to the file name", "no-such-lexer", "main.cpp", QStringLiteral("C++")},
      {"file name alone", nullptr, "README.md", QStringLiteral("Markdown")},
      {"neither matches", "no-such-lexer", "notes.unknownext", std::nullopt},
      {"both absent", nullptr, nullptr, std::nullopt},
  };
  // Asked again, a file name's lexer is the one it was the first time.
  for (const char* round : {"first", "again"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + round);
      const std::optional<HighlightResult> result = highlight(QStringLiteral("x = 1\n"), c.lexer, c.filename);
      // Compares optionals, so a missing result, an unexpected one and a wrong name all fail here
      // without dereferencing an empty result.
      EXPECT_EQ(result ? std::optional(result->lexerName) : std::nullopt, c.lexerName);
    }
  }
}

// A plug-in lexer is found where a distribution on the path declares it,
// and a look-up that misses Pygments' own lexers loads nothing to scan
// the installed packages where none does.
TEST_F(HighlighterTest, PluginLexersAreLookedForWhereADistributionDeclaresThem) {
  const auto metadataLoaded = [] {
    py::gil_scoped_acquire gil;
    return py::module_::import("sys").attr("modules").contains("importlib.metadata");
  };
  // Modules stay loaded for the life of the interpreter, so an earlier test may have brought this
  // one in already. The check after the failed look-up means something only if it was not there
  // before.
  const bool loadedBefore = metadataLoaded();
  EXPECT_FALSE(highlight(QStringLiteral("x"), "vantry-plugin"));
  if (!loadedBefore) {
    EXPECT_FALSE(metadataLoaded());
  }

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Creates the parent folders first, as opening a file does not. The file is closed when the
  // lambda returns, so its contents are on disk before Python looks. A failed assertion in here
  // leaves the lambda, not the test.
  const auto write = [&](const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(folder.filePath(path)).absolutePath());
    QFile file(folder.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
  };
  write(QStringLiteral("vantry_plugin-1.0.dist-info/METADATA"),
        "Metadata-Version: 2.1\nName: vantry-plugin\nVersion: 1.0\n");
  // The entry point maps a name of its own, `plugged`, to a module and class. The look-up below
  // asks for the alias declared in the class, `vantry-plugin`, so the class has to be imported for
  // its aliases to be compared.
  write(QStringLiteral("vantry_plugin-1.0.dist-info/entry_points.txt"),
        "[pygments.lexers]\nplugged = vantry_plugin_lexer:PluggedLexer\n");
  write(QStringLiteral("vantry_plugin_lexer.py"),
        "from pygments.lexer import RegexLexer\n"
        "from pygments.token import Keyword\n"
        "class PluggedLexer(RegexLexer):\n"
        "    name = 'Plugged'\n"
        "    aliases = ['vantry-plugin']\n"
        "    tokens = {'root': [(r'.+', Keyword)]}\n");
  // The folder goes in as a Python variable, not pasted into the source, so its path needs no
  // quoting.
  const auto setPath = [&](const char* change) {
    py::gil_scoped_acquire gil;
    py::dict scope;
    scope["folder"] = folder.path().toStdString();
    py::exec(std::string("import sys\n") + change, scope);
  };
  setPath("sys.path.append(folder)");
  // The same alias missed a moment ago, so this also shows that a miss is not remembered once the
  // path has changed.
  const std::optional<HighlightResult> plugged = highlight(QStringLiteral("x"), "vantry-plugin");
  // Comes before the assertions on purpose: a failing ASSERT returns at once and would leave the
  // folder on `sys.path`, where the isolation test expects exactly three entries.
  setPath("sys.path.remove(folder)");
  ASSERT_TRUE(plugged);
  EXPECT_EQ(plugged->lexerName, QStringLiteral("Plugged"));
  EXPECT_EQ(plugged->tokens.size(), 1u);
  // Python may still hold the imported module, yet the alias must miss again: what counts is
  // whether a distribution on the path declares it now.
  EXPECT_FALSE(highlight(QStringLiteral("x"), "vantry-plugin"));
}

// File names made from Pygments' file-name patterns (each wildcard filled
// in, with and without folders, in capitals, near misses), and random ones:
// each gets the lexer Pygments' own look-up gives it.
TEST_F(HighlighterTest, AFileNameGetsPygmentsOwnChoiceOfLexer) {
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> expected;
  {
    // The block ends the GIL scope before the highlighter is called; only C++ strings leave it.
    py::gil_scoped_acquire gil;
    // One dict serves as both globals and locals, so `fill` and `choice` can see `rng`, `alphabet`
    // and `chosen`, which functions look up among the globals.
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // A pattern such as `*.py` may become `a0.py`, and for a bracket set the first character
    // inside is taken; for a negated set that is an excluded one, which makes a near miss. Each
    // pattern used gives five names. `choice` remembers answers by the part after the last slash,
    // so names differing only in folders share one expected lexer. The fixed seed repeats the same
    // names for the same Pygments.
    py::exec(R"(
import random
import pygments.lexers as lexers

rng = random.Random(20261230)
alphabet = "abcXYZ019._-+ "

def fill(pattern):
    out, i = [], 0
    while i < len(pattern):
        c = pattern[i]
        if c == "*":
            out.append("".join(rng.choice(alphabet) for _ in range(rng.randrange(4))))
        elif c == "?":
            out.append(rng.choice(alphabet))
        elif c == "[" and "]" in pattern[i + 1:]:
            close = pattern.index("]", i + 1)
            body = pattern[i + 1:close].lstrip("!")
            out.append(body[0] if body else "x")
            i = close
        else:
            out.append(c)
        i += 1
    return "".join(out)

# Every pattern that is more than "*" and a plain ending, and a sample of
# those that are.
patterns = [p for _, _, _, filenames, _ in lexers.LEXERS.values() for p in filenames]
endings = [p for p in patterns if p[:1] == "*" and not any(c in p[1:] for c in "*?[")]
others = [p for p in patterns if p not in endings]
names = []
for pattern in others + rng.sample(endings, 200):
    name = fill(pattern)
    names += [name, "dir/sub/" + name, name.upper(), "x" + name, name[1:]]
for _ in range(300):
    names.append("".join(rng.choice(alphabet) for _ in range(rng.randrange(1, 12))))
names += ["", "/", "a/", ".", "..", "CMakeLists.txt", "x/Makefile", "Makefile.am", "meson.build"]
chosen = {}
def choice(name):
    base = name.rsplit("/", 1)[-1]
    if base not in chosen:
        cls = lexers.find_lexer_class_for_filename(name)
        chosen[base] = None if cls is None else cls.name
    return chosen[base]
expected = [choice(name) for name in names]
)",
             scope);
    for (const py::handle name : py::list(scope["names"])) names.push_back(name.cast<std::string>());
    for (const py::handle name : py::list(scope["expected"])) {
      // None, meaning that Pygments finds no lexer, becomes an empty optional, which matches the
      // highlighter returning no result.
      expected.push_back(name.is_none() ? std::nullopt : std::optional(name.cast<std::string>()));
    }
  }
  // Guards against a script that produced next to nothing. The 200 sampled endings give 1000
  // names, the random ones 300 and the fixed list 9, so 1309 are there before the other patterns
  // add theirs.
  ASSERT_GT(names.size(), 1000u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE("\"" + names[i] + "\"");
    // With no alias given, the file name alone decides.
    const std::optional<HighlightResult> result = highlight(QStringLiteral("x"), nullptr, names[i].c_str());
    EXPECT_EQ(result ? std::optional(result->lexerName.toStdString()) : std::nullopt, expected[i]);
  }
}

TEST_F(HighlighterTest, InterpreterIsIsolated) {
  ASSERT_TRUE(highlight(QStringLiteral("x"), "python"));  // the interpreter has run Pygments
  py::gil_scoped_acquire gil;
  const py::module_ sys = py::module_::import("sys");
  // In isolated mode Python ignores its `PYTHON*` variables and leaves the user's site folder out.
  EXPECT_EQ(sys.attr("flags").attr("isolated").cast<int>(), 1);
  EXPECT_EQ(sys.attr("flags").attr("no_user_site").cast<int>(), 1);
  const py::list path = sys.attr("path");
  ASSERT_EQ(py::len(path), 3u);
  // The values set before main all contain "nonexistent", so finding that word in an entry would
  // mean a variable had been honoured.
  for (const auto& entry : path)
    EXPECT_EQ(QString::fromStdString(entry.cast<std::string>()).indexOf(QStringLiteral("nonexistent")), -1);
  const std::string pycache = sys.attr("pycache_prefix").cast<std::string>();
  // The prefix must come from the cache folder, not from the `PYTHONPYCACHEPREFIX` set above. The
  // environment of the test run has to provide `XDG_CACHE_HOME`.
  EXPECT_EQ(QString::fromStdString(pycache),
            QString::fromUtf8(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/vantry/pycache"));
}

// A known lexer with nothing to do gives a result without runs, which callers can tell from the
// empty optional that stands for no lexer or a failure.
TEST_F(HighlighterTest, EmptyTextGivesNoRuns) {
  const std::optional<HighlightResult> result = highlight(QString(), "python");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lexerName, QStringLiteral("Python"));
  EXPECT_TRUE(result->tokens.empty());
}

TEST_F(HighlighterTest, MisbehavingStreamsGiveNoResult) {
  // The lock allows the observer to be called from a thread other than the test's.
  std::mutex mutex;
  std::vector<QString> errors;
  platform::Log::setObserver([&](const platform::LogEntry& entry) {
    std::lock_guard lock(mutex);
    if (entry.level == platform::LogLevel::error) errors.push_back(entry.message);
  });
  // Three of these yield a valid item before they go wrong: `raising`, `badindex` and
  // `outofrange`. No result may come back even then, so runs already read are discarded. In
  // `outofrange` the second item starts at 100 in a text of two units.
  for (const char* lexer : {"raising", "badindex", "noindex", "outofrange", "negative"}) {
    SCOPED_TRACE(lexer);
    EXPECT_FALSE(highlight(QStringLiteral("ab"), lexer));
  }
  // Still serving after a lexer raised.
  EXPECT_TRUE(highlight(QStringLiteral("x"), "python"));
  // The observer refers to the local mutex and vector, so it must be removed before they go away.
  // The checks above are EXPECTs for that reason: an ASSERT could return with it still installed.
  platform::Log::setObserver(nullptr);
  std::lock_guard lock(mutex);
  // Only the lexer that raised logs an error; the four with bad indexes are turned down without
  // one.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("lexer broke"))) << errors[0].toStdString();
}

TEST_F(HighlighterTest, StreamItemsAreReadThroughTheirStringForms) {
  // A list item, a decimal string index, a type and a value given by their
  // string forms; a type without a kind is skipped.
  const std::optional<HighlightResult> result = highlight(QStringLiteral("ab tag1234"), "loose");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lexerName, QStringLiteral("Loose"));
  ASSERT_EQ(result->tokens.size(), 2u);
  EXPECT_EQ(result->tokens[0], (vantry::TokenAndRange{Token(Token::Keyword::any), 0, 2}));
  // The item is `("3", "Token.Name.Tag", 7)`: the index is read as 3, and the value becomes "7",
  // one character, so the length is 1. The length comes from the value given, not from the text at
  // that position.
  EXPECT_EQ(result->tokens[1], (vantry::TokenAndRange{Token(Name(Name::Case::tag)), 3, 1}));
}

TEST_F(HighlighterTest, CancelledTaskNeverReadsTheStream) {
  const std::size_t before = streamCalls();
  platform::CancellationToken token;
  token.cancel();
  {
    // The helper takes no token; the scope is what makes this one apply to the call inside it.
    platform::CancellationToken::Scope scope(token);
    EXPECT_FALSE(highlight(QStringLiteral("ab"), "counting"));
  }
  EXPECT_EQ(streamCalls(), before);
  EXPECT_TRUE(highlight(QStringLiteral("ab"), "counting"));
  // The same call outside the scope adds one, which proves that the counter works and that the
  // unchanged count above was no accident.
  EXPECT_EQ(streamCalls(), before + 1);
}

// Keeps what a stream gives, as `tokens` does.
class Collected final : public Highlighter::Sink {
 public:
  // Had `begin` not been called, the name would stay empty and the comparison with the UTF-16
  // result would fail.
  void begin(const QString& lexerName) override { result.lexerName = lexerName; }
  void append(const vantry::TokenAndRange& run) override { result.tokens.push_back(run); }
  HighlightResult result;
};

TEST_F(HighlighterTest, Utf8TextGivesTheRunsOfItsUtf16Reading) {
  // Pieces of code, characters of every UTF-8 length, a U+FEFF, the
  // noncharacters, line endings and bytes that are not UTF-8 (an encoded
  // surrogate, an overlong form, a cut-off sequence, a stray continuation
  // byte, bytes beyond U+10FFFF), put together at random.
  const std::vector<QByteArray> pieces = {"int x = 1;",
                                          "// note",
                                          "\"text\"",
                                          " ",
                                          "\t",
                                          "\r\n",
                                          "\n",
                                          "\r",
                                          "(",
                                          "}",
                                          "\xC3\xA9",
                                          "\xE4\xB8\xAD",
                                          "\xF0\x9F\x98\x80",
                                          "\xEF\xBB\xBF",
                                          "\xEF\xBF\xBE",
                                          "\xEF\xBF\xBF",
                                          "\xED\xA0\x80",
                                          "\xC0\xAF",
                                          "\xE2\x82",
                                          "\x80",
                                          "\xF5\x80\x80\x80",
                                          "\xF4\x90\x80\x80"};
  // A fixed seed, so that a failing round comes up again on the next run.
  std::mt19937 random(20261228);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  // Zero is included, so empty text can come up too.
  std::uniform_int_distribution<int> count(0, 40);
  for (int round = 0; round < 300; ++round) {
    QByteArray utf8;
    for (int n = count(random); n > 0; --n) utf8 += pieces[piece(random)];
    // Printed as hex because the bytes may not be valid text.
    SCOPED_TRACE(utf8.toHex(' ').toStdString());
    for (const char* lexer : {"cpp", "python"}) {
      // The reference is what `QString::fromUtf8` makes of the bytes, so the streaming path must
      // agree with Qt's decoder on how many units malformed input takes up.
      const std::optional<HighlightResult> expected = highlight(QString::fromUtf8(utf8), lexer);
      ASSERT_TRUE(expected);
      Collected collected;
      // A fresh sink for each call, since `append` only adds to what is already collected.
      ASSERT_TRUE(Highlighter::shared().streamUtf8(utf8, QString::fromUtf8(lexer), std::nullopt, collected));
      // Compares the lexer name and the complete run list at once.
      EXPECT_EQ(collected.result, *expected) << lexer;
    }
  }
}

}  // namespace
