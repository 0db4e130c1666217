#pragma once

#include "GitCore/git/OID.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

// Which of a topological walk's starts no other start reaches, remembered
// for the graph the walk reads and the exact list of its starts: learning it
// anew reads every commit down to the oldest start (git's oldest tag lies
// near its roots), while the walk gives its first commits from the newest
// ones. Reachability between commits never changes once they are written,
// so an answer holds for as long as its graph and its starts are the same;
// a moved branch or a new tag is another list, learnt anew.
//
// Answers are kept in memory, the last few of them (a reopen or a refresh
// in the same process, a filter of the same history), and in a file the
// caller names, one answer a file (the next process). A file is used only when it is whole (its own
// checksum), names the same graph and the same starts in the same order:
// anything else is no answer, and the walk learns it anew.
//
// Any thread; files are written on the shared pool.
class GenerationTopoWalkStarts {
 public:
  struct Answer {
    // The graph's own trailing checksum.
    QByteArray graphChecksum;
    // In the walk's order: each commit once.
    std::vector<OID> starts;
    // One for each start: no other start reaches it.
    std::vector<bool> unreached;
  };

  GenerationTopoWalkStarts() = default;
  // Waits for the files it is writing.
  ~GenerationTopoWalkStarts();
  GenerationTopoWalkStarts(const GenerationTopoWalkStarts&) = delete;
  GenerationTopoWalkStarts& operator=(const GenerationTopoWalkStarts&) = delete;

  // The process's store, which every walk of a repository window uses.
  static GenerationTopoWalkStarts& shared();

  // The remembered answer for `starts` over the graph, from memory, else
  // from `file` (none when empty); none when neither holds it.
  std::optional<std::vector<bool>> find(QByteArrayView graphChecksum, const std::vector<OID>& starts,
                                        const QString& file);
  // Keeps the answer in memory, and writes it to `file` (none when empty)
  // off the calling thread; a file that cannot be written is left as it
  // was.
  void remember(Answer answer, const QString& file);
  // Waits until every file remember() set out to write is written, or has
  // failed to be.
  void waitUntilKept();

  // The file's bytes, and their reading back: none for bytes that are not
  // a whole answer.
  static QByteArray encode(const Answer& answer);
  static std::optional<Answer> decode(QByteArrayView bytes);

 private:
  // How many answers memory holds: a few repositories open at once, each
  // with its history and a filter or two of other starts; 20 KB each for a
  // thousand references.
  static constexpr std::size_t kAnswersInMemory = 8;

  std::mutex m_mutex;
  // Most recently used last.
  std::vector<Answer> m_answers;
  int m_writing = 0;
  std::condition_variable m_written;
};

}  // namespace vantry
