#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

enum class LogLevel { debug, info, notice, error, fault };

// One argument of a log format. Dynamic text is private by default and is
// shown only where the format marks it "{public}" or private logging is on;
// numbers are public by default.
class LogArgument {
 public:
  LogArgument(const QString& text) : m_kind(Kind::text), m_text(text) {}
  LogArgument(const char* text) : m_kind(Kind::text), m_text(QString::fromUtf8(text)) {}
  LogArgument(const std::string& text) : m_kind(Kind::text), m_text(QString::fromStdString(text)) {}
  LogArgument(std::string_view text)
      : m_kind(Kind::text), m_text(QString::fromUtf8(text.data(), qsizetype(text.size()))) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  LogArgument(T value) : m_kind(Kind::signedInteger), m_signed(value) {}
  template <class T, std::enable_if_t<
                         std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
  LogArgument(T value) : m_kind(Kind::unsignedInteger), m_unsigned(value) {}
  LogArgument(bool value) : m_kind(Kind::signedInteger), m_signed(value ? 1 : 0) {}
  LogArgument(double value) : m_kind(Kind::floating), m_double(value) {}
  LogArgument(const void* pointer)
      : m_kind(Kind::unsignedInteger), m_unsigned(reinterpret_cast<std::uintptr_t>(pointer)) {}

  enum class Kind { text, signedInteger, unsignedInteger, floating };
  Kind kind() const { return m_kind; }
  const QString& text() const { return m_text; }
  std::int64_t signedValue() const { return m_signed; }
  std::uint64_t unsignedValue() const { return m_unsigned; }
  double doubleValue() const { return m_double; }

 private:
  Kind m_kind;
  QString m_text;
  std::int64_t m_signed = 0;
  std::uint64_t m_unsigned = 0;
  double m_double = 0;
};

struct LogEntry {
  QString subsystem;
  QString category;
  LogLevel level;
  QString message;
};

// Fills a printf-style format from `args` in order. "%@" and "%s" both
// take a text; numbers take printf's conversions ("%d", "%lld", "%.2f",
// "%x"); "%%" is a percent sign. A marker in braces after the '%' decides
// what the entry shows: "%{public}@" the argument, "%{private}s" "<private>"
// (see LogArgument for unmarked ones). A path is private: with
// "%{public, redact.paths}@" a text is shown with every absolute or home
// path in it ("/..." or "~/..." at the start of a word or quoted) shown as
// "<private>", unless private arguments are shown. A placeholder without an
// argument prints as "<missing>".
QString formatLogMessage(std::string_view format, std::initializer_list<LogArgument> args);

// A logger for one subsystem and category. Entries go to stderr and syslog;
// debug entries only when debug logging is enabled.
class Logger {
 public:
  Logger(QString subsystem, QString category);

  const QString& subsystem() const { return m_subsystem; }
  const QString& category() const { return m_category; }

  void log(LogLevel level, std::string_view format, std::initializer_list<LogArgument> args = {}) const;
  void write(LogLevel level, const QString& message) const;

  void debug(std::string_view format, std::initializer_list<LogArgument> args = {}) const {
    log(LogLevel::debug, format, args);
  }
  void info(std::string_view format, std::initializer_list<LogArgument> args = {}) const {
    log(LogLevel::info, format, args);
  }
  void notice(std::string_view format, std::initializer_list<LogArgument> args = {}) const {
    log(LogLevel::notice, format, args);
  }
  void error(std::string_view format, std::initializer_list<LogArgument> args = {}) const {
    log(LogLevel::error, format, args);
  }
  void fault(std::string_view format, std::initializer_list<LogArgument> args = {}) const {
    log(LogLevel::fault, format, args);
  }

 private:
  QString m_subsystem;
  QString m_category;
};

// Process-wide switches and the test hook of the log.
namespace Log {
// Debug entries are written only when this is on; it starts on when the
// environment variable VANTRY_VERBOSE is set to a non-empty value.
bool debugEnabled();
void setDebugEnabled(bool enabled);
// Private arguments are shown only when this is on; it starts on when
// VANTRY_LOG_PRIVATE is set to a non-empty value.
bool privateShown();
void setPrivateShown(bool shown);
// Receives every entry that is written, after filtering; null removes it.
// For tests. Called on the logging thread, one entry at a time; once this
// returns, the observer it replaced runs on no thread.
void setObserver(std::function<void(const LogEntry&)> observer);
// Writes to stderr are turned off, for tests and benchmarks that log a lot.
void setStderrEnabled(bool enabled);
}  // namespace Log

}  // namespace platform
