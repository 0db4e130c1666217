#include "services/highlighting/LexerWorker.h"

#include "Utilities/Logging.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantry {

namespace {

// What the worker writes, each record its kind, its payload's length (four
// bytes, this machine's order: both ends are the same program) and the
// payload: the lexer's name, a batch of runs as they lie in memory, why the
// run failed, and the last word, whether the text was lexed.
enum class Record : char { lexer = 'L', runs = 'R', failure = 'F', end = 'E' };
constexpr std::size_t kHeaderLength = 1 + sizeof(std::uint32_t);
constexpr std::size_t kRunsPerRecord = 4096;
constexpr std::uint32_t kMaxPayload = 1 << 20;
static_assert(std::is_trivially_copyable_v<TokenAndRange>);
static_assert(kRunsPerRecord * sizeof(TokenAndRange) <= kMaxPayload);

// The worker's pipe, moved to where the standard streams end.
constexpr int kWorkerOutput = 3;
// The status of a worker whose service is gone: its words reach no one.
constexpr int kServiceGone = 124;

std::atomic<std::int64_t> quietLimitMs{30'000};

// In the worker: hands the runs on through the pipe.
class PipeSink final : public Highlighter::Sink {
 public:
  explicit PipeSink(int fd) : m_fd(fd) { m_runs.reserve(kRunsPerRecord); }

  void begin(const QString& lexerName) override { put(Record::lexer, lexerName.toUtf8()); }
  void append(const TokenAndRange& run) override {
    m_runs.push_back(run);
    if (m_runs.size() == kRunsPerRecord) flush();
  }
  void failed(const QString& reason) override {
    flush();
    put(Record::failure, reason.toUtf8().left(qsizetype(kMaxPayload)));
  }
  void end(bool lexed) {
    flush();
    const char word = lexed ? 1 : 0;
    put(Record::end, std::string_view(&word, 1));
  }

 private:
  void flush() {
    if (m_runs.empty()) return;
    put(Record::runs, std::string_view(reinterpret_cast<const char*>(m_runs.data()),
                                       m_runs.size() * sizeof(TokenAndRange)));
    m_runs.clear();
  }
  void put(Record kind, const QByteArray& payload) {
    put(kind, std::string_view(payload.constData(), std::size_t(payload.size())));
  }
  void put(Record kind, std::string_view payload) {
    char header[kHeaderLength];
    header[0] = char(kind);
    const auto length = std::uint32_t(payload.size());
    std::memcpy(header + 1, &length, sizeof length);
    writeAll(std::string_view(header, kHeaderLength));
    writeAll(payload);
  }
  void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) _exit(kServiceGone);
      bytes.remove_prefix(std::size_t(written));
    }
  }

  int m_fd;
  std::vector<TokenAndRange> m_runs;
};

// In the worker: drops its copy of the pages that lie wholly inside one of
// `others` and outside `own`. Those bytes are never read here, and pages
// at the ends may hold something else, so they stay.
void letGoOfOtherTexts(const std::vector<QByteArray>& others, const QByteArray& own) {
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const auto ownBegin = reinterpret_cast<std::uintptr_t>(own.constData());
  const std::uintptr_t ownEnd = ownBegin + std::uintptr_t(own.size());
  for (const QByteArray& other : others) {
    const auto begin = reinterpret_cast<std::uintptr_t>(other.constData());
    const std::uintptr_t end = begin + std::uintptr_t(other.size());
    if (begin < ownEnd && ownBegin < end) continue;  // the same bytes
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
}

}  // namespace

std::chrono::milliseconds LexerWorker::quietLimit() { return std::chrono::milliseconds(quietLimitMs.load()); }

void LexerWorker::setQuietLimit(std::chrono::milliseconds limit) { quietLimitMs = limit.count(); }

std::unique_ptr<LexerWorker> LexerWorker::start(QByteArray& text, const std::vector<QByteArray>& otherTexts,
                                                const std::optional<QString>& lexerName,
                                                const std::optional<QString>& filename,
                                                std::shared_ptr<Highlighter::Sink> sink, Done done) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
  platform::FileDescriptor output(ends[0]);
  platform::FileDescriptor input(ends[1]);
  platform::FileDescriptor wake(eventfd(0, EFD_CLOEXEC));
  if (!wake.isValid()) return nullptr;
  const pid_t pid = Highlighter::shared().forkWorker(lexerName, filename, [&] {
    // A write to a pipe whose reader is gone then fails, and the worker
    // ends with its status instead of by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The pipe and the standard streams stay open, nothing else: the
    // service's sockets, held here too, would keep the application from
    // seeing the service end.
    if (dup2(input.get(), kWorkerOutput) < 0) return kServiceGone;
    close_range(kWorkerOutput + 1, ~0U, 0);
    letGoOfOtherTexts(otherTexts, text);
    PipeSink pipe(kWorkerOutput);
    pipe.end(Highlighter::shared().streamUtf8(std::move(text), lexerName, filename, pipe));
    return 0;
  });
  if (pid < 0) return nullptr;
  // The worker's own copy is the only writing end left, so its end is the
  // reader's end of file.
  input.reset();
  text = QByteArray();
  return std::unique_ptr<LexerWorker>(
      new LexerWorker(pid, std::move(output), std::move(wake), std::move(sink), std::move(done)));
}

LexerWorker::LexerWorker(pid_t pid, platform::FileDescriptor output, platform::FileDescriptor wake,
                         std::shared_ptr<Highlighter::Sink> sink, Done done)
    : m_pid(pid),
      m_output(std::move(output)),
      m_wake(std::move(wake)),
      m_sink(std::move(sink)),
      m_done(std::move(done)),
      m_reader([this] { read(); }) {}

LexerWorker::~LexerWorker() {
  cancel();
  if (m_reader.joinable()) m_reader.join();
}

void LexerWorker::cancel() {
  const std::uint64_t one = 1;
  // The event only counts up; a full count has asked already.
  [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
}

void LexerWorker::read() {
  bool begun = false;
  bool ended = false;
  bool lexed = false;
  bool faulty = false;
  bool hung = false;
  bool cancelled = false;
  // Takes one whole record; false for one the worker cannot have meant.
  const auto take = [&](char kind, const char* payload, std::uint32_t length) {
    switch (Record(kind)) {
      case Record::lexer:
        if (begun) return false;
        begun = true;
        m_sink->begin(QString::fromUtf8(payload, qsizetype(length)));
        return true;
      case Record::runs:
        if (!begun || length % sizeof(TokenAndRange) != 0) return false;
        for (std::uint32_t at = 0; at < length; at += sizeof(TokenAndRange)) {
          TokenAndRange run{Token::punctuation(), 0, 0};
          std::memcpy(static_cast<void*>(&run), payload + at, sizeof run);
          m_sink->append(run);
        }
        return true;
      case Record::failure:
        m_sink->failed(QString::fromUtf8(payload, qsizetype(length)));
        return true;
      case Record::end:
        if (length != 1) return false;
        ended = true;
        lexed = begun && payload[0] == 1;
        return true;
    }
    return false;
  };

  std::vector<char> bytes;  // what has come of records not yet whole
  std::vector<char> chunk(64 * 1024);
  pollfd watched[2] = {{m_output.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
  const int timeout = int(quietLimit().count());
  while (!ended && !faulty) {
    const int ready = poll(watched, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      hung = true;
      break;
    }
    if (watched[1].revents != 0) {
      cancelled = true;
      break;
    }
    const ssize_t got = ::read(m_output.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    std::size_t at = 0;
    while (!ended && bytes.size() - at >= kHeaderLength) {
      std::uint32_t length = 0;
      std::memcpy(&length, bytes.data() + at + 1, sizeof length);
      if (length > kMaxPayload) {
        faulty = true;
        break;
      }
      if (bytes.size() - at - kHeaderLength < length) break;
      if (!take(bytes[at], bytes.data() + at + kHeaderLength, length)) {
        faulty = true;
        break;
      }
      at += kHeaderLength + length;
    }
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
  }
  // Ended whatever it said: after its last word it only exits. Only this
  // thread reaps it, so the signal cannot reach another process of the
  // same number.
  kill(m_pid, SIGKILL);
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_ended = true;
  if (hung) {
    logError(nullptr,
             "A lexer worker said nothing for %{public}d ms and was ended; the text stays uncoloured",
             qint64(timeout));
  } else if (faulty) {
    logError(nullptr, "A lexer worker's answer did not read; the text stays uncoloured");
  } else if (!ended && !cancelled && WIFSIGNALED(status)) {
    logError(nullptr,
             "A lexer worker ended by signal %{public}d without its answer; the text stays uncoloured",
             qint64(WTERMSIG(status)));
  } else if (!ended && !cancelled) {
    logError(nullptr,
             "A lexer worker exited with status %{public}d without its answer; the text stays uncoloured",
             qint64(WEXITSTATUS(status)));
  }
  m_done(ended && lexed && !faulty);
}

}  // namespace vantry
