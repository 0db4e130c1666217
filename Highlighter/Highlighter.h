#pragma once

#include "tokens/HighlightResult.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace vantry {

// Runs the Pygments lexers of an embedded Python interpreter: the system's
// Python 3 and Pygments, in an isolated configuration (no user site
// packages, no environment variables, byte code cached under the user's
// cache folder). One per process; the interpreter is started by the first
// use and stays up until the process ends.
//
// The interpreter's lock serialises callers; the service calls it from its
// main thread only, one request at a time.
class Highlighter {
 public:
  static Highlighter& shared();

  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  // Takes one lexer run's results as its stream gives them.
  class Sink {
   public:
    virtual ~Sink() = default;
    // The lexer's display name, before any run.
    virtual void begin(const QString& lexerName) = 0;
    virtual void append(const TokenAndRange& run) = 0;
    // Why the run gave no result, when it failed in the interpreter; logged
    // unless the sink passes it on.
    virtual void failed(const QString& reason);
  };

  // The runs of `text`, with UTF-16 offsets into it, from the lexer named
  // `lexerName`, else the lexer for `filename`. None when no lexer is found,
  // when the calling task is cancelled (tested before the stream is asked
  // for and before each of its items), when the stream gives an index that
  // is not a decimal number or lies outside the text, when the lexer raises,
  // or when the interpreter could not be started. Never a partial result.
  std::optional<HighlightResult> tokens(const QString& text, const std::optional<QString>& lexerName,
                                        const std::optional<QString>& filename);
  // The same runs handed to `sink` one by one as the stream gives them, for
  // a caller that writes them out without holding them all. The text is let
  // go once the lexer has it, so a caller that hands over its only copy
  // frees it early. False in each case where `tokens` gives none; what the
  // sink took is then no result.
  bool stream(QString text, const std::optional<QString>& lexerName, const std::optional<QString>& filename,
              Sink& sink);
  // The same for a text in UTF-8, as a request carries it, handed to the
  // lexer without a UTF-16 copy: half the memory for code while the request
  // waits and while it is lexed. Offsets are still UTF-16 offsets into the
  // text as `QString::fromUtf8` reads it, and bytes that are not UTF-8 are
  // read as that reads them.
  bool streamUtf8(QByteArray text, const std::optional<QString>& lexerName,
                  const std::optional<QString>& filename, Sink& sink);

  // Starts the interpreter and loads what every file-name look-up needs
  // (Pygments and the scan for its plug-in lexers), for a service that
  // starts ahead of its first request.
  void prepare();

  // A process of its own for one piece of work beside this one's: a fork of
  // this process, sharing the interpreter, Pygments and the lexers loaded
  // so far with it until either writes to them, instead of loading them
  // again. The lexer named `lexerName`, else the one for `filename`, is
  // loaded here first (its module imported, its rules compiled), so that
  // every worker for it shares it too. Only the calling thread goes on in the child: `work` runs there
  // with the interpreter ready for it, then the child ends with the status
  // it returned, without exit handlers. It ends as well when the calling
  // thread does. Nothing is logged in it (another thread may have held the
  // log's locks as it was made): a sink's `failed` is its only report.
  // The child's process id, or -1 when none could be made or the
  // interpreter is not running.
  pid_t forkWorker(const std::optional<QString>& lexerName, const std::optional<QString>& filename,
                   const std::function<int()>& work);

  // Whether the interpreter is running.
  bool isAvailable() const { return m_available; }

 private:
  Highlighter();

  bool m_available = false;
};

}  // namespace vantry
