#pragma once

#include "platform/CancellationToken.h"
#include "platform/xpc/Object.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vantry {

// The registry of highlighting jobs, one per requester, for the whole
// process. Used on the main queue only, so it needs no lock; every lexer run
// happens there too, one at a time.
//
// A newer request of a requester replaces its job, and a cancel removes it;
// either cancels the job's run. A result is handed on only when its job is
// still the requester's when the run ends. Nothing of a run is kept once
// its answer has gone, with one exception: a run during which the
// requester asked again for the same text gives its answer to that newer
// request, whose run comes next for the requester, rather than to the
// superseded one, which the client would drop.
class HighlightJobManager {
 public:
  // The result tagged with its request id, in the coded form of
  // `HighlightResultCoding`, written as the lexer gave its runs.
  using Completion = std::function<void(std::optional<xpc::Object> codedResult)>;

  static HighlightJobManager& shared();

  // Registers the job and schedules its run on the main queue, for a text
  // in UTF-8 (`Highlighter::streamUtf8`), or none when it was let go
  // because the job is replaced or cancelled before its run (the run then
  // gives nothing, as any cancelled one); `completion`
  // runs there afterwards with the coded result, or with none when the run
  // gave nothing or the job was replaced or cancelled meanwhile.
  void highlight(const QString& requesterId, const QString& requestId, std::optional<QByteArray> content,
                 const std::optional<QString>& lexerName, const std::optional<QString>& filename,
                 Completion completion);

  // Drops the requester's job; nothing happens when there is none.
  void cancelRequest(const QString& requesterId);

 private:
  HighlightJobManager() = default;

  // Cancels its run when the registry lets it go.
  struct Job {
    QString requestId;
    platform::CancellationToken token;
    ~Job() { token.cancel(); }
  };

  // An answer on its way to the requester's newer request for the same text.
  struct HandedOn {
    QByteArray key;
    xpc::Object codedResult;
  };

  std::map<QString, std::shared_ptr<Job>> m_jobs;
  std::map<QString, HandedOn> m_handedOn;  // by requester
};

}  // namespace vantry
