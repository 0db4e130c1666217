#include "Highlighter/Highlighter.h"
#include "tokens/ChromawellProtocol.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameSocket.h"
#include "services/highlighting/Chromawell.h"
#include "services/highlighting/HighlightJobManager.h"
#include "services/highlighting/LexerWorker.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <pybind11/embed.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;
using vantry::HighlightResultWithID;
using vantry::HighlightTokensWrapper;
using vantry::Token;

namespace {

const QString kService = QStringLiteral("com.quendar.vantry.Chromawell");

// The application's side of one connection: the results it receives.
class Client : public vantry::VantryHighlightClientProtocol {
 public:
  struct Received {
    QString requesterId;
    HighlightResultWithID result;
  };

  void handleTokens(const HighlightTokensWrapper& wrapper) override {
    const HighlightResultWithID result = wrapper.unwrap();
    if (arrived) arrived(result.id);
    std::lock_guard lock(m_mutex);
    m_received.push_back({wrapper.requesterId(), result});
    m_changed.notify_all();
  }

  // Called on the connection's queue with each result's id as it arrives;
  // set before the first request.
  std::function<void(const QString& requestId)> arrived;

  // The result for `requestId`, waiting for it to arrive.
  std::optional<Received> waitFor(const QString& requestId, std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(m_mutex);
    std::optional<Received> found;
    m_changed.wait_for(lock, timeout, [&] {
      for (const Received& r : m_received) {
        if (r.result.id == requestId) found = r;
      }
      return found.has_value();
    });
    return found;
  }

  std::vector<QString> receivedIds() {
    std::lock_guard lock(m_mutex);
    std::vector<QString> ids;
    for (const Received& r : m_received) ids.push_back(r.result.id);
    return ids;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Received> m_received;
};

struct Session {
  std::shared_ptr<xpc::Connection> connection;
  std::shared_ptr<Client> client;
  std::shared_ptr<vantry::ChromawellProtocol> service;

  Session() : connection(xpc::Connection::toService(kService)), client(std::make_shared<Client>()) {
    connection->setExportedInterface(vantry::VantryHighlightClientProtocol::exportedInterface(client));
    connection->resume();
    service = vantry::ChromawellProtocol::remoteObjectProxy(connection);
  }
  ~Session() { connection->invalidate(); }

  void request(const QString& text, const char* requester, const char* requestId, const char* lexer,
               const char* filename = nullptr) {
    service->requestTokens(text, QString::fromUtf8(requester), QString::fromUtf8(requestId),
                           lexer ? std::optional(QString::fromUtf8(lexer)) : std::nullopt,
                           filename ? std::optional(QString::fromUtf8(filename)) : std::nullopt);
  }
};

// The service's object of one connection, in this process, where the test
// owns the main queue: requests are handed to it directly, so they reach the
// main queue in the order they are made and wait there until the test runs
// the event loop. Its answers travel over a real connection to the client.
struct InProcessSession {
  std::shared_ptr<xpc::Connection> serviceSide;
  std::shared_ptr<xpc::Connection> clientSide;
  std::shared_ptr<Client> client = std::make_shared<Client>();
  std::shared_ptr<vantry::Chromawell> service;

  InProcessSession() {
    int pair[2];
    EXPECT_TRUE(xpc::FrameSocket::makePair(pair));
    serviceSide = xpc::Connection::adopting(pair[0], QStringLiteral("test.chromawell.service"));
    clientSide = xpc::Connection::adopting(pair[1], QStringLiteral("test.chromawell.client"));
    clientSide->setExportedInterface(vantry::VantryHighlightClientProtocol::exportedInterface(client));
    clientSide->resume();
    serviceSide->resume();
    service = std::make_shared<vantry::Chromawell>(serviceSide);
  }
  ~InProcessSession() {
    clientSide->invalidate();
    serviceSide->invalidate();
  }

  void request(const QString& text, const char* requester, const char* requestId, const char* lexer,
               const char* filename = nullptr) {
    service->requestTokens(text, QString::fromUtf8(requester), QString::fromUtf8(requestId),
                           lexer ? std::optional(QString::fromUtf8(lexer)) : std::nullopt,
                           filename ? std::optional(QString::fromUtf8(filename)) : std::nullopt);
  }

  // Runs the main queue, where the lexer runs happen, until the answer to
  // `requestId` has arrived.
  bool pumpUntilReceived(const QString& requestId) {
    return vantry::test::pumpMainUntil([&] { return client->waitFor(requestId, 0ms).has_value(); }, 30s);
  }
};

class ChromawellService : public ::testing::Test {};

TEST_F(ChromawellService, HighlightsThreeLanguagesWithUtf16Ranges) {
  struct Case {
    const char* requester;
    const char* lexer;
    const char* filename;
    QString text;
    QString lexerName;
  };
  const std::vector<Case> cases = {
      {"python-pane", "python", nullptr,
       QString::fromUtf8("# e\u0301\r\ndef \xF0\x9F\x98\x80x(a):\n    return 'caf\u00e9'\n"),
       QStringLiteral("Python")},
      {"cpp-pane", nullptr, "widget.cpp",
       QString::fromUtf8("// \xF0\x9F\x98\x80 a\u0301\r\nint main() { return 0; }\r\n"),
       QStringLiteral("C++")},
      {"markdown-pane", "markdown", nullptr, QString::fromUtf8("# \xF0\x9F\x98\x80 T\u0301\r\n\n**bold**\n"),
       QStringLiteral("Markdown")},
  };
  Session session;
  for (const Case& c : cases) session.request(c.text, c.requester, c.requester, c.lexer, c.filename);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requester);
    const auto received = session.client->waitFor(QString::fromUtf8(c.requester));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->requesterId, QString::fromUtf8(c.requester));
    EXPECT_EQ(received->result.result.lexerName, c.lexerName);
    ASSERT_FALSE(received->result.result.tokens.empty());
    // The service's runs are exactly the in-process highlighter's.
    const auto local = vantry::Highlighter::shared().tokens(
        c.text, c.lexer ? std::optional(QString::fromUtf8(c.lexer)) : std::nullopt,
        c.filename ? std::optional(QString::fromUtf8(c.filename)) : std::nullopt);
    ASSERT_TRUE(local);
    EXPECT_EQ(received->result.result, *local);
  }

  // Spot checks of the units: the comment holds its CR LF, the runs after it
  // count the emoji as two.
  const auto cpp = session.client->waitFor(QStringLiteral("cpp-pane"));
  ASSERT_TRUE(cpp);
  const auto& runs = cpp->result.result.tokens;
  EXPECT_EQ(runs[0].token, Token(Token::Comment::single));
  EXPECT_EQ(runs[0].startIndex, 0);
  EXPECT_EQ(runs[0].length, 10);  // "// " 3, emoji 2, " a" 2, combining mark 1, CR LF 2
  EXPECT_EQ(runs[1].token, Token(Token::Keyword::type));
  EXPECT_EQ(runs[1].startIndex, 10);
}

TEST_F(ChromawellService, NewerRequestOfTheSameRequesterSupersedes) {
  InProcessSession session;
  session.request(QStringLiteral("x = 1\n"), "pane", "first", "python");
  session.request(QStringLiteral("y = 2\n"), "pane", "second", "python");
  session.request(QStringLiteral("z = 3\n"), "other", "independent", "python");

  // Answers go out in the order the runs end, so once the last request is
  // answered the earlier ones have had their turn.
  ASSERT_TRUE(session.pumpUntilReceived(QStringLiteral("independent")));
  const auto second = session.client->waitFor(QStringLiteral("second"), 0ms);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->requesterId, QStringLiteral("pane"));
  EXPECT_EQ(session.client->receivedIds(),
            (std::vector<QString>{QStringLiteral("second"), QStringLiteral("independent")}));
}

// A request that cannot be lexed any more, because a newer request or a
// cancel of its requester is already behind it, holds no text while it waits.
TEST_F(ChromawellService, SupersededRequestLetsGoOfItsTextAtOnce) {
  InProcessSession session;
  const std::optional<QString> python = QStringLiteral("python");
  const QByteArray first("x = 1\n");
  const QByteArray cancelled("z = 3\n");
  session.service->requestTokensInUtf8(first, QStringLiteral("pane"), QStringLiteral("first"), python,
                                       std::nullopt);
  session.service->requestTokensInUtf8(cancelled, QStringLiteral("other"), QStringLiteral("cancelled"),
                                       python, std::nullopt);
  EXPECT_FALSE(first.isDetached());
  EXPECT_FALSE(cancelled.isDetached());

  session.service->requestTokensInUtf8(QByteArray("y = 2\n"), QStringLiteral("pane"),
                                       QStringLiteral("second"), python, std::nullopt);
  session.service->cancelRequest(QStringLiteral("other"));
  EXPECT_TRUE(first.isDetached());
  EXPECT_TRUE(cancelled.isDetached());

  session.request(QStringLiteral("x"), "marker", "marker", "python");
  ASSERT_TRUE(session.pumpUntilReceived(QStringLiteral("marker")));
  EXPECT_EQ(session.client->receivedIds(),
            (std::vector<QString>{QStringLiteral("second"), QStringLiteral("marker")}));
}

TEST_F(ChromawellService, CancelledAndUnlexableRequestsGetNoAnswer) {
  InProcessSession session;
  session.request(QStringLiteral("x = 1\n"), "pane", "cancelled", "python");
  session.service->cancelRequest(QStringLiteral("pane"));
  session.service->cancelRequest(QStringLiteral("nobody"));
  session.request(QStringLiteral("x = 1\n"), "nolexer", "nolexer", "no-such-lexer", "notes.unknownext");
  session.request(QStringLiteral("x = 1\n"), "nothing", "nothing", nullptr, nullptr);
  session.request(QStringLiteral("x = 1\n"), "nobody", "marker", "python");

  ASSERT_TRUE(session.pumpUntilReceived(QStringLiteral("marker")));
  EXPECT_EQ(session.client->receivedIds(), (std::vector<QString>{QStringLiteral("marker")}));
}

// The answer is written while the lexer runs: one that fails after some runs
// sends nothing, not the runs it gave.
TEST_F(ChromawellService, LexerFailingMidwayGetsNoAnswer) {
  ASSERT_TRUE(vantry::Highlighter::shared().isAvailable());
  {
    pybind11::gil_scoped_acquire gil;
    pybind11::exec(R"(
import pygments.lexers as _lexers
from pygments.token import Token as _Token

if not hasattr(_lexers, "_vantry_midway"):
    class _Midway:
        name = "Midway"
        def get_tokens_unprocessed(self, text):
            yield (0, _Token.Keyword, "x")
            raise ValueError("lexer broke midway")

    _before_midway = _lexers.get_lexer_by_name
    def _with_midway(name, **options):
        return _Midway() if name == "midway" else _before_midway(name, **options)
    _lexers.get_lexer_by_name = _with_midway
    _lexers._vantry_midway = True
)");
  }
  InProcessSession session;
  session.request(QStringLiteral("x = 1\n"), "pane", "midway", "midway");
  session.request(QStringLiteral("x = 1\n"), "other", "marker", "python");

  ASSERT_TRUE(session.pumpUntilReceived(QStringLiteral("marker")));
  EXPECT_EQ(session.client->receivedIds(), (std::vector<QString>{QStringLiteral("marker")}));
}

// The job registry is the process's, not a connection's.
TEST_F(ChromawellService, SupersessionSpansConnections) {
  InProcessSession earlier;
  InProcessSession later;
  earlier.request(QStringLiteral("x = 1\n"), "shared", "from-earlier", "python");
  later.request(QStringLiteral("x = 2\n"), "shared", "from-later", "python");
  // Answers on one connection keep their order: once this one is in, an
  // answer to the earlier request would be too.
  earlier.request(QStringLiteral("x"), "marker", "earlier-marker", "python");

  ASSERT_TRUE(later.pumpUntilReceived(QStringLiteral("from-later")));
  ASSERT_TRUE(earlier.pumpUntilReceived(QStringLiteral("earlier-marker")));
  EXPECT_EQ(earlier.client->receivedIds(), (std::vector<QString>{QStringLiteral("earlier-marker")}));
}

}  // namespace

// Nothing of a run is kept once its answer has gone: a text asked for again
// afterwards, by its requester or another, is lexed again, to the same runs.
TEST_F(ChromawellService, ATextAskedForAgainAfterItsAnswerIsLexedAgain) {
  ASSERT_TRUE(vantry::Highlighter::shared().isAvailable());
  const auto lexed = [] {
    pybind11::gil_scoped_acquire gil;
    return pybind11::eval("__import__('pygments.lexers').lexers._vantry_lexed_again.lexed").cast<int>();
  };
  {
    pybind11::gil_scoped_acquire gil;
    pybind11::exec(R"(
import pygments.lexers as _lexers
from pygments.lexers.python import PythonLexer as _PythonLexer

if not hasattr(_lexers, "_vantry_lexed_again"):
    class _LexedAgain(_PythonLexer):
        name = "Lexed Again"
        lexed = 0
        def get_tokens_unprocessed(self, text, *args):
            _LexedAgain.lexed += 1
            return super().get_tokens_unprocessed(text, *args)

    _before_lexed_again = _lexers.get_lexer_by_name
    def _with_lexed_again(name, **options):
        return _LexedAgain(**options) if name == "lexed-again" else _before_lexed_again(name, **options)
    _lexers.get_lexer_by_name = _with_lexed_again
    _lexers._vantry_lexed_again = _LexedAgain
)");
  }
  const int before = lexed();
  static int runs = 0;  // a text of its own each time
  const QString text = QStringLiteral("def asked_again_%1(a):\r\n    return 'caf\u00e9' + a\n").arg(++runs);
  InProcessSession session;
  struct Step {
    const char* requester;
    const char* requestId;
    QString text;
    const char* filename;
    int lexedSoFar;
  };
  const std::vector<Step> steps = {
      {"left", "first", text, nullptr, 1},
      {"right", "again", text, nullptr, 2},
      {"left", "again-by-its-requester", text, nullptr, 3},
      {"left", "for-a-file", text, "notes.py", 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.requestId);
    session.request(step.text, step.requester, step.requestId, "lexed-again", step.filename);
    ASSERT_TRUE(session.pumpUntilReceived(QString::fromUtf8(step.requestId)));
    EXPECT_EQ(lexed() - before, step.lexedSoFar);
  }
  const auto first = session.client->waitFor(QStringLiteral("first"), 0ms);
  const auto again = session.client->waitFor(QStringLiteral("again"), 0ms);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(again->requesterId, QStringLiteral("right"));
  EXPECT_EQ(again->result.result.lexerName, QStringLiteral("Lexed Again"));
  ASSERT_FALSE(again->result.result.tokens.empty());
  EXPECT_EQ(again->result.result, first->result.result);
}

namespace {

// What the gate lexer below calls once it has given its first run.
std::function<void()> afterFirstRun;

}  // namespace

PYBIND11_EMBEDDED_MODULE(_vantry_gate, module) {
  module.def("after_first_run", [] {
    if (const std::function<void()> call = std::exchange(afterFirstRun, nullptr)) call();
  });
}

namespace {

// Installs, once, the "gate" lexer: a Python lexer that counts its runs and
// calls `afterFirstRun` once it has given its first run; answers how many
// runs it has made so far.
int gateLexed() {
  pybind11::gil_scoped_acquire gil;
  pybind11::exec(R"(
import pygments.lexers as _lexers
from pygments.lexers.python import PythonLexer as _PythonLexer

if not hasattr(_lexers, "_vantry_gate"):
    class _Gate(_PythonLexer):
        name = "Gate"
        lexed = 0
        def get_tokens_unprocessed(self, text, *args):
            _Gate.lexed += 1
            first = True
            for item in super().get_tokens_unprocessed(text, *args):
                yield item
                if first:
                    first = False
                    __import__("_vantry_gate").after_first_run()

    _before_gate = _lexers.get_lexer_by_name
    def _with_gate(name, **options):
        return _Gate(**options) if name == "gate" else _before_gate(name, **options)
    _lexers.get_lexer_by_name = _with_gate
    _lexers._vantry_gate = _Gate
)");
  return pybind11::eval("__import__('pygments.lexers').lexers._vantry_gate.lexed").cast<int>();
}

}  // namespace

// A newer request of a requester whose text is being lexed, as a pane's
// after a comparison changed its text, or a cancel, as a pane's that
// closed, ends that run at once; a request for the same text lets the run
// go on, and its runs answer the newer request only: the client would drop
// an answer to the superseded one.
TEST_F(ChromawellService, ANewerRequestOrACancelEndsTheRunInProgress) {
  ASSERT_TRUE(vantry::Highlighter::shared().isAvailable());
  const auto lexed = [] { return gateLexed(); };
  enum class Meanwhile { anotherText, sameText, sameTextThenCancel, cancel };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
    std::vector<QString> answered;
    int lexed;
  };
  const std::vector<Case> cases = {
      {"a request for another text", Meanwhile::anotherText, {QStringLiteral("newer")}, 2},
      {"a request for the same text", Meanwhile::sameText, {QStringLiteral("newer")}, 1},
      {"a request for the same text, then a cancel",
       Meanwhile::sameTextThenCancel,
       {QStringLiteral("marker")},
       1},
      {"a cancel", Meanwhile::cancel, {QStringLiteral("marker")}, 1},
  };
  static int runs = 0;  // a text of its own each time
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text;
    for (int line = 0; line < 200; ++line) text += QStringLiteral("value_%1 = %2\n").arg(++runs).arg(line);
    const QByteArray older = text.toUtf8();
    const QByteArray newer = c.meanwhile == Meanwhile::anotherText ? older + "changed = 1\n" : older;
    const int before = lexed();
    InProcessSession session;
    afterFirstRun = [&] {
      if (c.meanwhile != Meanwhile::cancel)
        session.service->requestTokensInUtf8(newer, QStringLiteral("pane"), QStringLiteral("newer"),
                                             QStringLiteral("gate"), std::nullopt);
      if (c.meanwhile == Meanwhile::cancel || c.meanwhile == Meanwhile::sameTextThenCancel) {
        session.service->cancelRequest(QStringLiteral("pane"));
        session.request(QStringLiteral("x"), "other", "marker", "python");
      }
    };
    session.service->requestTokensInUtf8(older, QStringLiteral("pane"), QStringLiteral("older"),
                                         QStringLiteral("gate"), std::nullopt);
    ASSERT_TRUE(session.pumpUntilReceived(c.answered.back()));
    EXPECT_EQ(afterFirstRun, nullptr);
    EXPECT_EQ(session.client->receivedIds(), c.answered);
    EXPECT_EQ(lexed() - before, c.lexed);
  }
}

// A newer request of a requester that arrives after its older one was
// registered but before that one's run began, behind another requester's
// run: the older run answers the newer request when the text is the same,
// and is not lexed at all when it is another; either way the requester's
// text is lexed once.
TEST_F(ChromawellService, ANewerRequestWaitingBehindAnotherRunIsAnsweredByOneRun) {
  ASSERT_TRUE(vantry::Highlighter::shared().isAvailable());
  const auto lexed = [] { return gateLexed(); };
  struct Case {
    const char* name;
    bool sameText;
  };
  const std::vector<Case> cases = {{"the same text", true}, {"another text", false}};
  static int runs = 0;  // texts of their own each time
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray text;
    for (int line = 0; line < 200; ++line) text += "waiting_" + QByteArray::number(++runs) + " = 1\n";
    const QByteArray newer = c.sameText ? text : text + "changed = 1\n";
    const int before = lexed();
    InProcessSession session;
    afterFirstRun = [&] {
      session.service->requestTokensInUtf8(newer, QStringLiteral("pane"), QStringLiteral("newer"),
                                           QStringLiteral("gate"), std::nullopt);
    };
    session.service->requestTokensInUtf8(text + "other = 1\n", QStringLiteral("other"),
                                         QStringLiteral("other"), QStringLiteral("gate"), std::nullopt);
    session.service->requestTokensInUtf8(text, QStringLiteral("pane"), QStringLiteral("older"),
                                         QStringLiteral("gate"), std::nullopt);
    ASSERT_TRUE(session.pumpUntilReceived(QStringLiteral("newer")));
    EXPECT_EQ(afterFirstRun, nullptr);
    EXPECT_EQ(session.client->receivedIds(),
              (std::vector<QString>{QStringLiteral("other"), QStringLiteral("newer")}));
    EXPECT_EQ(lexed() - before, 2);  // the other requester's text and the pane's
  }
}

namespace {

// Installs, once, lexers whose runs happen in worker processes: "held"
// notes its process in `started` as it begins and, after its first run,
// waits until the file `release` exists (a minute at most); "dies" ends its
// process after its first run, "hangs" sleeps after it; "finishes" notes
// its process in `finished` after its last run. The paths are set for each
// case by `holdAt`.
void installWorkerLexers() {
  pybind11::gil_scoped_acquire gil;
  pybind11::exec(R"(
import pygments.lexers as _lexers
from pygments.lexers.python import PythonLexer as _PythonLexer

if not hasattr(_lexers, "_vantry_held"):
    import os as _os, time as _time

    class _Held(_PythonLexer):
        name = "Held"
        started = ""
        release = ""
        finished = ""
        @staticmethod
        def note():
            with open(_Held.started, "a") as started:
                started.write("%d\n" % _os.getpid())
        def get_tokens_unprocessed(self, text, *args):
            _Held.note()
            first = True
            for item in super().get_tokens_unprocessed(text, *args):
                yield item
                if first:
                    first = False
                    for _ in range(12000):
                        if _os.path.exists(_Held.release):
                            break
                        _time.sleep(0.005)

    class _Dies(_Held):
        def get_tokens_unprocessed(self, text, *args):
            _Held.note()
            for item in super(_Held, self).get_tokens_unprocessed(text, *args):
                yield item
                _os._exit(3)

    class _Hangs(_Held):
        def get_tokens_unprocessed(self, text, *args):
            _Held.note()
            for item in super(_Held, self).get_tokens_unprocessed(text, *args):
                yield item
                _time.sleep(3600)

    class _Finishes(_PythonLexer):
        def get_tokens_unprocessed(self, text, *args):
            yield from super().get_tokens_unprocessed(text, *args)
            with open(_Held.finished, "a") as finished:
                finished.write("%d\n" % _os.getpid())

    _before_held = _lexers.get_lexer_by_name
    def _with_held(name, **options):
        kinds = {"held": _Held, "dies": _Dies, "hangs": _Hangs, "finishes": _Finishes}
        return kinds[name](**options) if name in kinds else _before_held(name, **options)
    _lexers.get_lexer_by_name = _with_held
    _lexers._vantry_held = _Held
)");
}

void holdAt(const QString& started, const QString& release, const QString& finished) {
  pybind11::gil_scoped_acquire gil;
  const pybind11::object held = pybind11::eval("__import__('pygments.lexers').lexers._vantry_held");
  held.attr("started") = started.toStdString();
  held.attr("release") = release.toStdString();
  held.attr("finished") = finished.toStdString();
}

// The processes noted in `started` so far.
std::vector<pid_t> startedWorkers(const QString& started) {
  QFile file(started);
  std::vector<pid_t> pids;
  if (!file.open(QIODevice::ReadOnly)) return pids;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.isEmpty()) pids.push_back(pid_t(line.toInt()));
  }
  return pids;
}

bool allGone(const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) {
    if (kill(pid, 0) == 0 || errno != ESRCH) return false;
  }
  return true;
}

// A Python text larger than what the service lexes on its main queue, its
// own each time.
QByteArray largeText(const char* name) {
  static int texts = 0;
  ++texts;
  QByteArray text;
  while (text.size() < vantry::HighlightJobManager::kWorkerTextBytes + 1024)
    text += QByteArray(name) + "_" + QByteArray::number(texts) + "_" + QByteArray::number(text.size()) +
            " = 'caf\xc3\xa9' + str(1)  # note\n";
  return text;
}

class ChromawellWorkers : public ChromawellService {
 protected:
  void SetUp() override {
    ChromawellService::SetUp();
    ASSERT_TRUE(vantry::Highlighter::shared().isAvailable());
    installWorkerLexers();
    ASSERT_TRUE(m_folder.isValid());
    holdAt(started(), release(), finished());
  }
  void TearDown() override { vantry::LexerWorker::setQuietLimit(30s); }

  QString started() const { return m_folder.filePath(QStringLiteral("started")); }
  QString release() const { return m_folder.filePath(QStringLiteral("release")); }
  QString finished() const { return m_folder.filePath(QStringLiteral("finished")); }
  void letGo() const {
    QFile file(release());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

 private:
  QTemporaryDir m_folder;
};

}  // namespace

// Two panes' large texts are lexed at once, one by a worker process, the
// other by the service beside it, and their runs are those of the
// service's own lexer; then no worker is left.
TEST_F(ChromawellWorkers, TwoLargeTextsAreLexedSideBySide) {
  const QByteArray left = largeText("left");
  const QByteArray right = largeText("right");
  InProcessSession session;
  // The service's own run holds the main queue: they are let go from here
  // once both are running, each holding after its first run.
  std::thread releaser([&] {
    if (vantry::test::waitUntil([&] { return startedWorkers(started()).size() == 2; }, 30s)) letGo();
  });
  session.service->requestTokensInUtf8(left, QStringLiteral("left"), QStringLiteral("left"),
                                       QStringLiteral("held"), std::nullopt);
  session.service->requestTokensInUtf8(right, QStringLiteral("right"), QStringLiteral("right"),
                                       QStringLiteral("held"), std::nullopt);
  const bool received =
      session.pumpUntilReceived(QStringLiteral("left")) && session.pumpUntilReceived(QStringLiteral("right"));
  releaser.join();
  ASSERT_TRUE(received);
  const std::vector<pid_t> lexers = startedWorkers(started());
  ASSERT_EQ(lexers.size(), 2u);
  EXPECT_NE(lexers[0], lexers[1]);
  EXPECT_EQ(std::count(lexers.begin(), lexers.end(), getpid()), 1);
  for (const auto& [id, text] :
       {std::pair(QStringLiteral("left"), left), std::pair(QStringLiteral("right"), right)}) {
    SCOPED_TRACE(id.toStdString());
    const auto answer = session.client->waitFor(id, 0ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->requesterId, id);
    const std::optional<vantry::HighlightResult> here =
        vantry::Highlighter::shared().tokens(QString::fromUtf8(text), QStringLiteral("python"), std::nullopt);
    ASSERT_TRUE(here);
    ASSERT_FALSE(here->tokens.empty());
    EXPECT_EQ(answer->result.result.lexerName, QStringLiteral("Held"));
    EXPECT_EQ(answer->result.result.tokens, here->tokens);
  }
  std::vector<pid_t> workers = lexers;
  std::erase(workers, getpid());
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return allGone(workers); }, 30s));
}

// While a worker lexes a pane's text: a newer request for another text ends
// it and is answered by a run of its own; one for the same text lets it go
// on and answers that request; a cancel ends it at once.
TEST_F(ChromawellWorkers, ANewerRequestOrACancelEndsTheWorkerOrTakesItsAnswer) {
  enum class Meanwhile { anotherText, sameText, cancel };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
    std::vector<QString> answered;
    std::size_t workers;
  };
  const std::vector<Case> cases = {
      {"a request for another text", Meanwhile::anotherText, {QStringLiteral("newer")}, 2},
      {"a request for the same text", Meanwhile::sameText, {QStringLiteral("newer")}, 1},
      {"a cancel", Meanwhile::cancel, {QStringLiteral("marker")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(started());
    QFile::remove(release());
    const QByteArray older = largeText("pane");
    const QByteArray newer = c.meanwhile == Meanwhile::anotherText ? older + "changed = 1\n" : older;
    InProcessSession session;
    session.service->requestTokensInUtf8(older, QStringLiteral("pane"), QStringLiteral("older"),
                                         QStringLiteral("held"), std::nullopt);
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return startedWorkers(started()).size() == 1; }, 30s));
    const std::vector<pid_t> first = startedWorkers(started());
    if (c.meanwhile == Meanwhile::cancel) {
      session.service->cancelRequest(QStringLiteral("pane"));
      // Ended while it still holds, not when it would have finished.
      EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return allGone(first); }, 30s));
      session.request(QStringLiteral("x"), "other", "marker", "python");
    } else {
      session.service->requestTokensInUtf8(newer, QStringLiteral("pane"), QStringLiteral("newer"),
                                           QStringLiteral("held"), std::nullopt);
      if (c.meanwhile == Meanwhile::anotherText) {
        EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return allGone(first); }, 30s));
      }
    }
    letGo();
    ASSERT_TRUE(session.pumpUntilReceived(c.answered.back()));
    EXPECT_EQ(session.client->receivedIds(), c.answered);
    EXPECT_EQ(startedWorkers(started()).size(), c.workers);
    EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return allGone(startedWorkers(started())); }, 30s));
  }
}

// An answer lexed in the service while a worker lexes another pane's text
// waits until the worker process is gone, so that the application never
// applies colours beside a living worker; a cancel meanwhile drops it.
TEST_F(ChromawellWorkers, AnAnswerReadyBesideAWorkerIsSentOnceTheWorkerIsGone) {
  struct Case {
    const char* name;
    bool cancelledWhileWaiting;
    std::vector<QString> answered;
  };
  const std::vector<Case> cases = {
      {"kept", false, {QStringLiteral("beside"), QStringLiteral("worker")}},
      {"cancelled while it waits", true, {QStringLiteral("worker")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& file : {started(), release(), finished()}) QFile::remove(file);
    InProcessSession session;
    std::atomic<int> besideWithWorkerAlive{0};
    const QString startedFile = started();
    session.client->arrived = [&, startedFile](const QString& id) {
      if (id == QStringLiteral("beside") && !allGone(startedWorkers(startedFile))) ++besideWithWorkerAlive;
    };
    session.service->requestTokensInUtf8(largeText("pane"), QStringLiteral("worker"),
                                         QStringLiteral("worker"), QStringLiteral("held"), std::nullopt);
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return startedWorkers(started()).size() == 1; }, 30s));
    session.request(QStringLiteral("beside = 1\n"), "beside", "beside", "finishes");
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return QFile::exists(finished()); }, 30s));
    if (c.cancelledWhileWaiting) session.service->cancelRequest(QStringLiteral("beside"));
    letGo();
    ASSERT_TRUE(session.pumpUntilReceived(c.answered.back()));
    // One connection keeps the order: what waited came before the worker's.
    EXPECT_EQ(session.client->receivedIds(), c.answered);
    EXPECT_EQ(besideWithWorkerAlive, 0);
  }
}

// A worker that dies, or says nothing for the quiet limit, gives no answer,
// so the text stays uncoloured, and is gone; the next large text gets a
// worker of its own and its colours.
TEST_F(ChromawellWorkers, AWorkerThatDiesOrHangsIsReplaced) {
  for (const char* lexer : {"dies", "hangs"}) {
    SCOPED_TRACE(lexer);
    QFile::remove(started());
    InProcessSession session;
    // Short for this worker only: a slow build's next one may take longer
    // than that to give its first batch of runs.
    vantry::LexerWorker::setQuietLimit(200ms);
    session.service->requestTokensInUtf8(largeText("failing"), QStringLiteral("pane"),
                                         QStringLiteral("failing"), QString::fromUtf8(lexer), std::nullopt);
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return startedWorkers(started()).size() == 1; }, 30s));
    ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return allGone(startedWorkers(started())); }, 30s));
    vantry::LexerWorker::setQuietLimit(30s);
    letGo();
    session.service->requestTokensInUtf8(largeText("next"), QStringLiteral("pane"), QStringLiteral("next"),
                                         QStringLiteral("held"), std::nullopt);
    ASSERT_TRUE(session.pumpUntilReceived(QStringLiteral("next")));
    EXPECT_EQ(session.client->receivedIds(), std::vector<QString>{QStringLiteral("next")});
    EXPECT_EQ(startedWorkers(started()).size(), 2u);
  }
}
