#include "Highlighter/Highlighter.h"

#include "Utilities/Logging.h"
#include "platform/Allocator.h"
#include "platform/CancellationToken.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <pybind11/embed.h>

#include <csignal>
#include <functional>
#include <string>
#include <unordered_map>

#include <sys/prctl.h>
#include <unistd.h>

namespace py = pybind11;

namespace vantry {

namespace {

// Set in a child of `forkWorker`, which must not log.
bool inWorker = false;

template <class... Args>
void debugUnlessInWorker(std::string_view format, const Args&... args) {
  if (!inWorker) logDebug(nullptr, format, args...);
}

// The status of a child of `forkWorker` that could not do its work: its
// parent thread was gone before it could be told to follow it, or the work
// threw.
constexpr int kFailedWorker = 125;

// The system's Python layout, found when the project was configured: the
// standard library (also the interpreter's home), its extension modules, and
// the folder that holds Pygments.
struct PythonFolders {
  QString home = QStringLiteral(VANTRY_PYTHON_HOME);
  QString stdlib = QStringLiteral(VANTRY_PYTHON_STDLIB);
  QString dynload = QStringLiteral(VANTRY_PYTHON_DYNLOAD);
  QString lib = QStringLiteral(VANTRY_PYTHON_LIB);
};

// The folder for byte-code caches, made when missing; empty when the user
// has no cache folder.
QString pycacheFolder() {
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (caches.isEmpty() || !QDir().mkpath(caches)) return {};
  const QString folder = caches + QStringLiteral("/vantry/pycache");
  QDir().mkpath(folder);  // without it Python just writes no caches
  return folder;
}

void check(PyStatus status, PyConfig* config) {
  if (PyStatus_Exception(status)) {
    PyConfig_Clear(config);
    throw std::runtime_error(status.err_msg ? status.err_msg : "invalid interpreter configuration");
  }
}

void setString(PyConfig* config, wchar_t** field, const QString& value) {
  check(PyConfig_SetString(config, field, value.toStdWString().c_str()), config);
}

void appendPath(PyConfig* config, const QString& path) {
  check(PyWideStringList_Append(&config->module_search_paths, path.toStdWString().c_str()), config);
}

// Starts the interpreter in an isolated configuration whose module search
// path is exactly the three folders; throws when Python refuses to start.
void startInterpreter(const PythonFolders& folders) {
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.install_signal_handlers = 0;  // the service keeps the default signal behaviour
  config.site_import = 0;              // no .pth files or site folders beyond the path below
  setString(&config, &config.home, folders.home);
  appendPath(&config, folders.stdlib);
  appendPath(&config, folders.dynload);
  appendPath(&config, folders.lib);
  config.module_search_paths_set = 1;
  if (const QString pycache = pycacheFolder(); !pycache.isEmpty()) {
    setString(&config, &config.pycache_prefix, pycache);
  }
  py::initialize_interpreter(&config, 0, nullptr, false);
}

QString toQString(PyObject* text) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
  if (!utf8) {
    // Lone surrogates have no UTF-8 form; keep them as replacement characters.
    PyErr_Clear();
    const py::object bytes =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text, "utf-8", "replace"));
    if (!bytes) throw py::error_already_set();
    return QString::fromUtf8(PyBytes_AS_STRING(bytes.ptr()), PyBytes_GET_SIZE(bytes.ptr()));
  }
  return QString::fromUtf8(utf8, size);
}

// Python's str() of any object.
py::object stringForm(PyObject* object) {
  if (PyUnicode_CheckExact(object)) return py::reinterpret_borrow<py::object>(object);
  PyObject* text = PyObject_Str(object);
  if (!text) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

// The length in UTF-16 code units of a Python string: one per code point,
// two for each beyond the Basic Multilingual Plane.
qint64 utf16Length(PyObject* text) {
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  if (PyUnicode_KIND(text) != PyUnicode_4BYTE_KIND) return length;
  const Py_UCS4* data = PyUnicode_4BYTE_DATA(text);
  qint64 units = length;
  for (Py_ssize_t i = 0; i < length; ++i) units += data[i] > 0xFFFF;
  return units;
}

// The text as one Python string with the same code points. Lone surrogates
// are kept as code points of their own, so that every code point is one or
// two UTF-16 units of the original.
py::object pythonText(const QString& text) {
  int byteOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? -1 : 1;  // no byte-order mark is read
  PyObject* object =
      PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.utf16()),
                            static_cast<Py_ssize_t>(text.size()) * 2, "surrogatepass", &byteOrder);
  if (!object) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

// The text of UTF-8 bytes as one Python string, made straight from the
// bytes. Where they are not UTF-8 (strict: no encoded surrogates, no
// overlong forms), they are read as QString reads them, each bad sequence
// replaced, so that the runs are those of the text the application sent.
py::object pythonText(const QByteArray& utf8) {
  PyObject* object = PyUnicode_DecodeUTF8(utf8.constData(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
  if (object) return py::reinterpret_steal<py::object>(object);
  PyErr_Clear();
  return pythonText(QString::fromUtf8(utf8));
}

// Maps code-point indexes of one text to UTF-16 offsets by moving a cursor
// from the previous index, so that a stream of ascending indexes costs one
// pass over the text.
class Utf16Offsets {
 public:
  explicit Utf16Offsets(PyObject* text)
      : m_length(PyUnicode_GET_LENGTH(text)),
        m_wide(PyUnicode_KIND(text) == PyUnicode_4BYTE_KIND ? PyUnicode_4BYTE_DATA(text) : nullptr) {}

  qint64 codePointLength() const { return m_length; }

  // `index` is within 0...codePointLength().
  qint64 offset(qint64 index) {
    if (!m_wide) return index;  // no code point needs two units
    while (m_index < index) m_offset += m_wide[m_index++] > 0xFFFF ? 2 : 1;
    while (m_index > index) m_offset -= m_wide[--m_index] > 0xFFFF ? 2 : 1;
    return m_offset;
  }

 private:
  qint64 m_length;
  const Py_UCS4* m_wide;  // null when the text has only 1- or 2-byte code points
  qint64 m_index = 0;
  qint64 m_offset = 0;
};

// The index of a stream item: the decimal number of its string form.
std::optional<qint64> parseIndex(PyObject* index) {
  if (PyLong_CheckExact(index)) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    if (overflow != 0 || (value == -1 && PyErr_Occurred())) {
      PyErr_Clear();
      return std::nullopt;
    }
    return value;
  }
  bool ok = false;
  const qint64 value = toQString(stringForm(index).ptr()).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// Pygments finds plug-ins through importlib.metadata, whose imports and
// distribution objects take some megabytes (inherited by every worker too)
// at the first look-up that misses its own lexers. The scan is made only
// where a distribution on the path declares a plug-in of the kind asked
// for; a path entry that is not a folder may hold distributions this does
// not read, so Pygments looks there.
const char* const kPluginScanGuard = R"(
def _guard():
    import os
    import sys
    import pygments.plugin as plugin

    scan = getattr(plugin, "iter_entry_points", None)
    if scan is None:
        return

    def declares(group):
        wanted = group.encode()
        for entry in sys.path:
            try:
                names = os.listdir(entry or ".")
            except NotADirectoryError:
                return True
            except OSError:
                continue
            for name in names:
                if not name.lower().endswith(("dist-info", "egg-info")):
                    continue
                try:
                    with open(os.path.join(entry, name, "entry_points.txt"), "rb") as points:
                        if wanted in points.read():
                            return True
                except OSError:
                    pass
        return False

    def iter_entry_points(group_name):
        return scan(group_name) if declares(group_name) else []

    plugin.iter_entry_points = iter_entry_points

_guard()
)";

// Pygments' choice of a lexer class for a file name, made without its
// walk over every file-name pattern of every lexer (about 850 patterns, two
// milliseconds a name) and without its scan of the installed packages for
// plug-in lexers at each look-up (nor at all where none declares one).
// Patterns that are a plain name or "*" and a plain ending are found in
// tables; the few others, and the plug-ins' (scanned once), are matched as
// Pygments matches them. The matches are rated as Pygments rates them
// (priority, a bonus for a pattern without "*", the class name, then the
// later match), so the class chosen is the one its own look-up gives.
// Where Pygments lacks what this reads, its own look-up is used.
const char* const kFileNameLexers = R"(
def _make():
    import pygments.lexers as lexers
    try:
        return _tables(lexers)
    except Exception:
        return lexers.find_lexer_class_for_filename

def _tables(lexers):
    from fnmatch import fnmatch
    from os.path import basename
    from pygments.plugin import find_plugin_lexers

    if not all(hasattr(lexers, name) for name in ("LEXERS", "_lexer_cache", "_load_lexers")):
        return lexers.find_lexer_class_for_filename
    names, endings, others = {}, {}, []
    order = 0
    for modname, name, _, filenames, _ in lexers.LEXERS.values():
        for pattern in filenames:
            entry = (order, modname, name, pattern)
            order += 1
            if not any(c in pattern for c in "*?["):
                names.setdefault(pattern, []).append(entry)
            elif pattern[0] == "*" and not any(c in pattern[1:] for c in "*?["):
                endings.setdefault(pattern[1:], []).append(entry)
            else:
                others.append(entry)
    plugins = []
    for cls in find_plugin_lexers():
        for pattern in cls.filenames:
            plugins.append((order, cls, pattern))
            order += 1
    cache, load = lexers._lexer_cache, lexers._load_lexers

    def find(path):
        fn = basename(path)
        found = list(names.get(fn, ()))
        for start in range(len(fn) + 1):
            found.extend(endings.get(fn[start:], ()))
        found.extend(entry for entry in others if fnmatch(fn, entry[3]))
        matches = []
        for order, modname, name, pattern in found:
            if name not in cache:
                load(modname)
            matches.append((order, cache[name], pattern))
        matches.extend(entry for entry in plugins if fnmatch(fn, entry[2]))
        if not matches:
            return None
        def rating(match):
            order, cls, pattern = match
            return cls.priority + ("*" not in pattern and 0.5 or 0), cls.__name__, order
        return max(matches, key=rating)[1]

    return find

find_lexer_class_for_filename = _make()
)";

// The lexer class for each file name asked for, None where there is none,
// kept by the name's last component, all that the choice reads. Reached with
// the interpreter's lock held; cleared when full, a name costing one look-up
// again.
class LexerClasses {
 public:
  py::object forFilename(const QString& filename) {
    const QString name = filename.mid(filename.lastIndexOf(QLatin1Char('/')) + 1);
    const auto found = m_classes.find(name);
    if (found != m_classes.end()) return found->second;
    if (m_classes.size() >= kLimit) m_classes.clear();
    py::object lexerClass = finder()(name.toStdString());
    return m_classes.emplace(name, std::move(lexerClass)).first->second;
  }

  // Builds the tables ahead of the first look-up.
  void prepare() { static_cast<void>(finder()); }

 private:
  const py::object& finder() {
    if (!m_finder) {
      py::dict scope;
      scope["__builtins__"] = py::module_::import("builtins");
      py::exec(kFileNameLexers, scope);
      m_finder = scope["find_lexer_class_for_filename"];
    }
    return m_finder;
  }

  static constexpr std::size_t kLimit = 4096;
  py::object m_finder;
  std::unordered_map<QString, py::object> m_classes;
};

LexerClasses& lexerClasses() {
  static LexerClasses* classes = new LexerClasses();  // lives as long as the interpreter
  return *classes;
}

// The lexer named `name`, else the one for `filename`; a look-up that finds
// none is logged at debug level and passes on. The text is never used to
// guess a lexer.
std::optional<py::object> resolveLexer(const std::optional<QString>& name,
                                       const std::optional<QString>& filename) {
  const py::module_ lexers = py::module_::import("pygments.lexers");
  if (name) {
    try {
      return lexers.attr("get_lexer_by_name")(name->toStdString());
    } catch (const py::error_already_set& error) {
      debugUnlessInWorker("No lexer named %{public}@: %{public}@", *name, error.what());
    }
  }
  if (filename) {
    try {
      // As get_lexer_for_filename makes it: the class without options.
      const py::object lexerClass = lexerClasses().forFilename(*filename);
      if (!lexerClass.is_none()) return lexerClass();
      debugUnlessInWorker("No lexer for the file name %{public}@", *filename);
    } catch (const py::error_already_set& error) {
      debugUnlessInWorker("No lexer for the file name %{public}@: %{public}@", *filename, error.what());
    }
  }
  return std::nullopt;
}

// Hands the runs of one lexer's stream to `sink`; false when the task is
// cancelled or an index is malformed. Python errors propagate.
bool readStream(const py::object& lexer, const py::object& text, Highlighter::Sink& sink) {
  Utf16Offsets offsets(text.ptr());
  // Token types are shared objects of Pygments, so each is mapped once; the
  // entry holds a reference so that its address stays the type's.
  std::unordered_map<PyObject*, std::pair<py::object, std::optional<Token>>> kinds;

  const py::object stream = lexer.attr("get_tokens_unprocessed")(text);
  const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(stream.ptr()));
  if (!iterator) throw py::error_already_set();
  while (true) {
    const py::object item = py::reinterpret_steal<py::object>(PyIter_Next(iterator.ptr()));
    if (!item) {
      if (PyErr_Occurred()) throw py::error_already_set();
      break;
    }
    if (platform::CancellationToken::isCurrentCancelled()) return false;

    py::object index;
    py::object type;
    py::object value;
    if (PyTuple_CheckExact(item.ptr()) && PyTuple_GET_SIZE(item.ptr()) == 3) {
      index = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(item.ptr(), 0));
      type = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(item.ptr(), 1));
      value = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(item.ptr(), 2));
    } else {
      index = item[py::int_(0)];
      type = item[py::int_(1)];
      value = item[py::int_(2)];
    }

    const std::optional<qint64> position = parseIndex(index.ptr());
    if (!position || *position < 0 || *position > offsets.codePointLength()) return false;

    auto found = kinds.find(type.ptr());
    if (found == kinds.end()) {
      found = kinds.emplace(type.ptr(), std::pair(type, Token::make(toQString(stringForm(type.ptr()).ptr()))))
                  .first;
    }
    const std::optional<Token>& kind = found->second.second;
    if (!kind) continue;
    sink.append({*kind, offsets.offset(*position), utf16Length(stringForm(value.ptr()).ptr())});
  }
  return true;
}

// One lexer run: the lexer resolved, then `takeText` makes its text (and
// lets the caller's copy go), then the stream read into `sink`. The
// interpreter's lock is held.
bool lex(const std::optional<QString>& lexerName, const std::optional<QString>& filename,
         Highlighter::Sink& sink, const std::function<py::object()>& takeText) {
  try {
    const std::optional<py::object> lexer = resolveLexer(lexerName, filename);
    if (!lexer) return false;
    if (platform::CancellationToken::isCurrentCancelled()) return false;

    // The lexer's name comes first in the coded result, so it is asked for
    // before the stream.
    sink.begin(toQString(stringForm(lexer->attr("name").ptr()).ptr()));
    const py::object lexed = takeText();
    return readStream(*lexer, lexed, sink);
  } catch (const py::error_already_set& error) {
    sink.failed(QString::fromUtf8(error.what()));
  } catch (const std::exception& error) {
    sink.failed(QString::fromUtf8(error.what()));
  }
  return false;
}

// Lexes `text`, let go as soon as Python has its own copy.
template <class Text>
bool lexTaking(Text& text, const std::optional<QString>& lexerName, const std::optional<QString>& filename,
               Highlighter::Sink& sink) {
  py::gil_scoped_acquire gil;
  return lex(lexerName, filename, sink, [&text] {
    py::object lexed = pythonText(text);
    text = Text();
    return lexed;
  });
}

// Keeps the runs, for a caller that wants them as a list.
class Collector final : public Highlighter::Sink {
 public:
  void begin(const QString& lexerName) override { m_result.lexerName = lexerName; }
  void append(const TokenAndRange& run) override { m_result.tokens.push_back(run); }
  HighlightResult take() { return std::move(m_result); }

 private:
  HighlightResult m_result;
};

}  // namespace

void Highlighter::Sink::failed(const QString& reason) {
  logError(nullptr, "Highlighting failed: %{public}@", reason);
}

Highlighter& Highlighter::shared() {
  static Highlighter* highlighter = new Highlighter();  // lives as long as the interpreter
  return *highlighter;
}

Highlighter::Highlighter() {
  const PythonFolders folders;
  for (const QString& folder : {folders.stdlib, folders.dynload, folders.lib}) {
    if (!QFileInfo(folder).isDir()) return;
  }
  logDebug(nullptr, "Initialising Python runtime");
  try {
    startInterpreter(folders);
  } catch (const std::exception& error) {
    logError(nullptr, "Failed to start the Python runtime: %{public}@", error.what());
    return;
  }
  try {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    py::exec(kPluginScanGuard, scope);
  } catch (const py::error_already_set& error) {
    logError(nullptr, "Pygments' plug-in look-up could not be set up: %{public}@", error.what());
  }
  // Let other threads take the interpreter lock; every call acquires it.
  PyEval_SaveThread();
  m_available = true;
}

void Highlighter::prepare() {
  if (!m_available) return;
  py::gil_scoped_acquire gil;
  try {
    py::module_::import("pygments.lexers");
    lexerClasses().prepare();
    // What the imports left for the collector goes now, before the first
    // fork keeps everything there is (`forkWorker`).
    py::module_::import("gc").attr("collect")();
  } catch (const py::error_already_set& error) {
    logError(nullptr, "Preparing the lexers failed: %{public}@", error.what());
  }
}

std::optional<HighlightResult> Highlighter::tokens(const QString& text,
                                                   const std::optional<QString>& lexerName,
                                                   const std::optional<QString>& filename) {
  Collector collector;
  if (!stream(text, lexerName, filename, collector)) return std::nullopt;
  return collector.take();
}

bool Highlighter::stream(QString text, const std::optional<QString>& lexerName,
                         const std::optional<QString>& filename, Sink& sink) {
  debugUnlessInWorker("Getting lexer");
  if (!m_available) return false;
  return lexTaking(text, lexerName, filename, sink);
}

bool Highlighter::streamUtf8(QByteArray text, const std::optional<QString>& lexerName,
                             const std::optional<QString>& filename, Sink& sink) {
  debugUnlessInWorker("Getting lexer");
  if (!m_available) return false;
  return lexTaking(text, lexerName, filename, sink);
}

pid_t Highlighter::forkWorker(const std::optional<QString>& lexerName, const std::optional<QString>& filename,
                              const std::function<int()>& work) {
  if (!m_available) return -1;
  py::gil_scoped_acquire gil;
  try {
    // Made once here, a lexer's rules are compiled as its class is first
    // called; each worker would otherwise import and compile them again.
    static_cast<void>(resolveLexer(lexerName, filename));
    // The collector leaves what exists now alone from here on, in both
    // processes: its walks write to every object they pass, and the child
    // would copy each page the interpreter and Pygments lie on. Garbage is
    // collected first, or it would stay for good; what was frozen before is
    // not walked again, so that costs little.
    const py::module_ gc = py::module_::import("gc");
    gc.attr("collect")();
    gc.attr("freeze")();
  } catch (const py::error_already_set& error) {
    logError(nullptr, "Preparing a lexer worker failed: %{public}@", error.what());
  }
  const pid_t parent = getpid();
  // The interpreter's own preparation: its import lock held across the
  // fork, its thread states and locks made anew in the child.
  PyOS_BeforeFork();
  const pid_t child = fork();
  if (child == 0) {
    PyOS_AfterFork_Child();
    inWorker = true;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kFailedWorker);
    // The parent's free heap pages are mapped here too, and would count
    // in this process's resident set as long as it lexes; dropped here,
    // they stay the parent's alone.
    platform::returnFreedMemoryToSystem();
    int status = kFailedWorker;
    try {
      status = work();
    } catch (...) {
      // Unwinding would run the parent's frames in the child.
    }
    _exit(status);
  }
  PyOS_AfterFork_Parent();
  return child;
}

}  // namespace vantry
