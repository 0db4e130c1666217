// A stand-in for the application at the other end of the hand-off socket.
//
// Environment:
//   VANTRY_TEST_RECEIVER_LOG      file that gets one line per request (the
//                                 request as sent), "pid N" at start and
//                                 "merge " and the file of each merge session
//   VANTRY_TEST_RECEIVER_OUTCOME  for merge sessions: a number written as the
//                                 outcome ("0" also writes a resolved text
//                                 into the merged file), "quit" (accept, then
//                                 end without an outcome), "refuse" (close
//                                 the connection without answering),
//                                 "none" (accept and keep the session open);
//                                 "refuse" ends the receiver at once; or
//                                 "unopenable" (accept, then tell a tool that
//                                 asks that nothing could be opened)
//   VANTRY_TEST_RECEIVER_DELAY_MS how long to wait before the outcome (200)
// It ends by itself after 60 s without a request.

#include "handoff/DiffToolMetaData.h"
#include "handoff/HandoffError.h"
#include "handoff/HandoffListener.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/SessionFolderHold.h"
#include "platform/FileUrl.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace vantry;

namespace {

void appendToLog(const QByteArray& line) {
  const QString path = qEnvironmentVariable("VANTRY_TEST_RECEIVER_LOG");
  if (path.isEmpty()) return;
  QFile log(path);
  if (log.open(QIODevice::Append)) log.write(line.endsWith('\n') ? line : line + '\n');
}

void finishMerge(const MergeToolMetaData& metadata, const QString& outcome) {
  if (outcome == QLatin1String("quit")) {
    QCoreApplication::exit(0);
    return;
  }
  bool isNumber = false;
  const int value = outcome.toInt(&isNumber);
  if (!isNumber) return;
  if (value == 0) {
    QFile merged(metadata.fileToMerge());
    if (merged.open(QIODevice::WriteOnly | QIODevice::Truncate)) merged.write("resolved by the receiver\n");
  }
  try {
    metadata.writeStatus(value);
  } catch (const HandoffError& error) {
    appendToLog("status failed: " + error.description().toUtf8());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString outcome = qEnvironmentVariableIsSet("VANTRY_TEST_RECEIVER_OUTCOME")
                              ? qEnvironmentVariable("VANTRY_TEST_RECEIVER_OUTCOME")
                              : QStringLiteral("0");
  const int delay = qEnvironmentVariableIntValue("VANTRY_TEST_RECEIVER_DELAY_MS");
  std::vector<std::unique_ptr<SessionFolderHold>> holds;

  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(60000);
  QObject::connect(&idle, &QTimer::timeout, &app, &QCoreApplication::quit);

  HandoffListener listener(
      [&](const HandoffRequest& request, const HandoffListener::OutcomeReport& report) -> HandoffReply {
        idle.start();
        appendToLog(request.encode());
        if (outcome == QLatin1String("unopenable") && (!request.documents.isEmpty() || request.url)) {
          const QString name = request.documents.isEmpty() ? request.url->fileName()
                                                           : QFileInfo(request.documents.first()).fileName();
          QTimer::singleShot(delay > 0 ? delay : 200, &app, [report, name] {
            report({1, QStringLiteral("The document \u201C%1\u201D could not be opened.").arg(name)});
          });
          HandoffReply accepted;
          accepted.outcomeFollows = true;
          return accepted;
        }
        for (const QString& document : request.documents) {
          const QUrl folder = platform::fileUrl(document);
          if (DiffToolMetaData::exists(folder)) {
            holds.push_back(std::make_unique<SessionFolderHold>(document));
          } else if (MergeToolMetaData::exists(folder)) {
            if (outcome == QLatin1String("refuse")) ::_exit(3);
            const MergeToolMetaData metadata = MergeToolMetaData::load(folder);
            appendToLog("merge " + metadata.fileToMerge().toUtf8());
            QTimer::singleShot(delay > 0 ? delay : 200, &app,
                               [metadata, outcome] { finishMerge(metadata, outcome); });
          }
        }
        return HandoffReply{};
      });
  try {
    listener.listen();
  } catch (const HandoffError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  appendToLog("pid " + QByteArray::number(::getpid()));
  idle.start();
  return app.exec();
}
