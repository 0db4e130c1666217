/*
 * Turns a printf-style format and typed arguments into one message, hides what is private in it,
 * and hands it to stderr, syslog and an observer. Logger::log formats through formatLogMessage,
 * which parses each placeholder and renders the next argument for it, and then passes the text to
 * Logger::write. Privacy is therefore settled before write, and text given to write directly goes
 * out as it is. The switches are process-wide atomics that any thread may flip, while the observer
 * is guarded by a mutex.
 */
#include "platform/Log.h"

#include <QByteArray>

#include <syslog.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// Any non-empty value counts as set, so "0" turns a switch on too.
bool envFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The environment is read once, when these are initialised; later changes come through the setters
// in Log.
std::atomic<bool> g_debugEnabled{envFlag("VANTRY_VERBOSE")};
std::atomic<bool> g_privateShown{envFlag("VANTRY_LOG_PRIVATE")};
std::atomic<bool> g_stderrEnabled{true};

// Never destroyed, as every logger: threads may log until the process ends.
// Held while the observer runs, so that once setObserver returns the old
// observer runs nowhere and what it captured may go; recursive, for an
// observer that logs.
std::recursive_mutex& observerMutex() {
  static auto* const mutex = new std::recursive_mutex();
  return *mutex;
}
std::function<void(const LogEntry&)>& observer() {
  static auto* const fn = new std::function<void(const LogEntry&)>();
  return *fn;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "debug";
    case LogLevel::info:
      return "info";
    case LogLevel::notice:
      return "notice";
    case LogLevel::error:
      return "error";
    case LogLevel::fault:
      return "fault";
  }
  // Reached just for a value outside the enumeration; without a default label the compiler can
  // warn when a new level is not handled here.
  return "?";
}

int syslogPriority(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return LOG_DEBUG;
    case LogLevel::info:
      return LOG_INFO;
    case LogLevel::notice:
      return LOG_NOTICE;
    case LogLevel::error:
      return LOG_ERR;
    case LogLevel::fault:
      return LOG_CRIT;
  }
  return LOG_NOTICE;
}

// openlog keeps the pointer it is given instead of copying the text, so the name must live as long
// as the process, as this one does.
void openSyslogOnce() {
  static std::once_flag once;
  std::call_once(once, [] { openlog(program_invocation_short_name, LOG_PID, LOG_USER); });
}

// Unmarked leaves the choice to the argument's kind: render hides text and shows numbers.
enum class Privacy { unmarked, shown, hidden };

struct Placeholder {
  Privacy privacy = Privacy::unmarked;
  bool redactsPaths = false;
  // Length modifiers are dropped because arguments are held as 64-bit values, whatever the format
  // says; renderNumber adds "ll" itself. "%5ld" is kept as spec "5" and conversion 'd', and
  // printed with "%5lld".
  std::string spec;  // flags, width and precision, without length modifiers
  char conversion = 0;
};

// Parses the placeholder that starts after a '%' at `pos`; on return `pos`
// is past its conversion character. Answers false for a truncated format.
bool parsePlaceholder(std::string_view format, size_t& pos, Placeholder& out) {
  if (pos < format.size() && format[pos] == '{') {
    const size_t close = format.find('}', pos);
    if (close == std::string_view::npos) return false;
    const std::string_view marker = format.substr(pos + 1, close - pos - 1);
    // A marker may list several words ("public, mask.hash"); the first decides.
    const std::string_view first = marker.substr(0, marker.find(','));
    if (first == "public")
      out.privacy = Privacy::shown;
    else if (first == "private" || first == "sensitive")
      out.privacy = Privacy::hidden;
    // Searched for in the whole marker, not just its first word, so "public, redact.paths" gives
    // shown text with its paths hidden.
    out.redactsPaths = marker.find("redact.paths") != std::string_view::npos;
    pos = close + 1;
  }
  while (pos < format.size() &&
         std::string_view("-+ #0123456789.*").find(format[pos]) != std::string_view::npos) {
    out.spec += format[pos++];
  }
  while (pos < format.size() && std::string_view("hlqzjtL").find(format[pos]) != std::string_view::npos)
    ++pos;
  if (pos >= format.size()) return false;
  out.conversion = format[pos++];
  return true;
}

// The argument's kind is converted to suit the conversion before snprintf sees it, since a
// mismatch between the two would be undefined behaviour. An integer 3 under "%.2f" prints "3.00".
// Output longer than the buffer is cut off, not overrun.
QString renderNumber(const Placeholder& p, const LogArgument& arg) {
  char buffer[128];
  std::string spec = "%" + p.spec;
  switch (p.conversion) {
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      const double value = arg.kind() == LogArgument::Kind::floating        ? arg.doubleValue()
                           : arg.kind() == LogArgument::Kind::signedInteger ? double(arg.signedValue())
                                                                            : double(arg.unsignedValue());
      spec += p.conversion;
      std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
      return QString::fromLatin1(buffer);
    }
    case 'x':
    case 'X':
    case 'o':
    case 'u':
    case 'p': {
      // A negative number wraps to its 64-bit pattern: -1 under "%x" prints sixteen f's.
      const unsigned long long value =
          arg.kind() == LogArgument::Kind::signedInteger ? static_cast<unsigned long long>(arg.signedValue())
          : arg.kind() == LogArgument::Kind::floating    ? static_cast<unsigned long long>(arg.doubleValue())
                                                         : arg.unsignedValue();
      if (p.conversion == 'p') {
        std::snprintf(buffer, sizeof buffer, "0x%llx", value);
      } else {
        spec += "ll";
        spec += p.conversion;
        std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
      }
      return QString::fromLatin1(buffer);
    }
    // Takes 'd' and each conversion not named above, "@" and "s" included, so a number given to a
    // text placeholder still prints as a number. Here the argument's kind decides the format, not
    // the conversion, apart from 'c' with a signed value.
    default: {
      if (arg.kind() == LogArgument::Kind::floating) return QString::number(arg.doubleValue());
      if (arg.kind() == LogArgument::Kind::unsignedInteger) {
        spec += "llu";
        std::snprintf(buffer, sizeof buffer, spec.c_str(),
                      static_cast<unsigned long long>(arg.unsignedValue()));
      } else if (p.conversion == 'c') {
        return QString(QChar(char16_t(arg.signedValue())));
      } else {
        spec += "lld";
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<long long>(arg.signedValue()));
      }
      return QString::fromLatin1(buffer);
    }
  }
}

bool isQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

// `text` with each absolute or home path in it written as "<private>". A
// path starts with "/" or "~/" at the start of a word or after a quote, and
// runs to the closing quote, or else to the next white space (without the
// punctuation that ends a clause).
QString redactingPaths(const QString& text) {
  // Worked example: in "open '/a b/c' failed" the quote before the slash makes the path run over
  // the space to the closing quote, giving "open '<private>' failed". In "(see /tmp/x)." the path
  // first runs to the end, then gives back ")." and leaves "(see <private>).". A slash inside a
  // word, as in "and/or", starts no path.
  QString out;
  const qsizetype size = text.size();
  qsizetype i = 0;
  while (i < size) {
    const QChar before = i == 0 ? QChar(QLatin1Char(' ')) : text[i - 1];
    const bool startsPath = (before.isSpace() || isQuote(before) || before == QLatin1Char('(')) &&
                            (text[i] == QLatin1Char('/') || (text[i] == QLatin1Char('~') && i + 1 < size &&
                                                             text[i + 1] == QLatin1Char('/')));
    if (!startsPath) {
      out += text[i++];
      continue;
    }
    // With no closing quote the path runs to the end of the text, hiding too much rather than too
    // little. The trimming of punctuation stops one character past the start, so the loop always
    // moves forward.
    qsizetype end = i;
    if (isQuote(before)) {
      while (end < size && text[end] != before) ++end;
    } else {
      while (end < size && !text[end].isSpace()) ++end;
      while (end > i + 1 && QStringView(u".,;:)").contains(text[end - 1])) --end;
    }
    out += QStringLiteral("<private>");
    i = end;
  }
  return out;
}

QString render(const Placeholder& p, const LogArgument& arg) {
  const bool isText = arg.kind() == LogArgument::Kind::text;
  // The marker wins over the argument's kind: a number marked private is hidden, and text marked
  // public is shown.
  const bool hidden = p.privacy == Privacy::hidden || (p.privacy == Privacy::unmarked && isText);
  if (hidden && !g_privateShown.load()) return QStringLiteral("<private>");
  // Text is put in whole; flags, width and precision apply to numbers alone.
  if (isText) return p.redactsPaths && !g_privateShown.load() ? redactingPaths(arg.text()) : arg.text();
  return renderNumber(p, arg);
}

}  // namespace

QString formatLogMessage(std::string_view format, std::initializer_list<LogArgument> args) {
  QString out;
  out.reserve(qsizetype(format.size()) + 16);
  const LogArgument* next = args.begin();
  size_t pos = 0;
  while (pos < format.size()) {
    const size_t percent = format.find('%', pos);
    if (percent == std::string_view::npos) {
      out += QString::fromUtf8(format.data() + pos, qsizetype(format.size() - pos));
      break;
    }
    out += QString::fromUtf8(format.data() + pos, qsizetype(percent - pos));
    pos = percent + 1;
    if (pos < format.size() && format[pos] == '%') {
      out += QLatin1Char('%');
      ++pos;
      continue;
    }
    Placeholder placeholder;
    if (!parsePlaceholder(format, pos, placeholder)) {
      // A placeholder cut short, such as "%{public" or a lone final '%', ends the parsing: the
      // rest of the format is copied as written, from its percent sign on.
      out += QString::fromUtf8(format.data() + percent, qsizetype(format.size() - percent));
      break;
    }
    // Parsing goes on, so the literal text after the placeholder is kept. Arguments left over at
    // the end are ignored.
    if (next == args.end()) {
      out += QStringLiteral("<missing>");
      continue;
    }
    out += render(placeholder, *next++);
  }
  return out;
}

Logger::Logger(QString subsystem, QString category)
    : m_subsystem(std::move(subsystem)), m_category(std::move(category)) {}

void Logger::log(LogLevel level, std::string_view format, std::initializer_list<LogArgument> args) const {
  // Checked before formatting, so that a debug entry that is switched off costs no rendering;
  // write checks again for callers that reach it directly.
  if (level == LogLevel::debug && !g_debugEnabled.load()) return;
  write(level, formatLogMessage(format, args));
}

void Logger::write(LogLevel level, const QString& message) const {
  if (level == LogLevel::debug && !g_debugEnabled.load()) return;
  // This form of arg() fills the three places in one pass, so a "%1" inside the message is not
  // replaced.
  const QByteArray line = QStringLiteral("[%1:%2] %3").arg(m_subsystem, m_category, message).toUtf8();
  if (g_stderrEnabled.load()) {
    std::fprintf(stderr, "%s[%d] %s: %s\n", program_invocation_short_name, getpid(), levelName(level),
                 line.constData());
  }
  openSyslogOnce();
  // The line is passed as an argument, never as the format, because a percent sign in a message
  // would otherwise be read as a conversion.
  syslog(syslogPriority(level), "%s", line.constData());
  // The observer gets the bare message without the prefix, and runs with the mutex held, so a slow
  // one holds up other threads that log.
  const std::lock_guard lock(observerMutex());
  if (const std::function<void(const LogEntry&)>& fn = observer())
    fn(LogEntry{m_subsystem, m_category, level, message});
}

namespace Log {
bool debugEnabled() { return g_debugEnabled.load(); }
void setDebugEnabled(bool enabled) { g_debugEnabled.store(enabled); }
bool privateShown() { return g_privateShown.load(); }
void setPrivateShown(bool shown) { g_privateShown.store(shown); }
void setObserver(std::function<void(const LogEntry&)> fn) {
  // Waits until an observer running on another thread has returned. A null function is stored as
  // an empty one, which write skips.
  std::lock_guard lock(observerMutex());
  observer() = std::move(fn);
}
void setStderrEnabled(bool enabled) { g_stderrEnabled.store(enabled); }
}  // namespace Log

}  // namespace platform
