#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vantry::bench {

// Samples the memory of a process and every process below it, all at the
// same moment, every few milliseconds, and keeps the moment the tree held
// most: what the machine had to give it at once. Peaks of each process
// taken apart (VmHWM) add up moments that never met, and count the shared
// libraries once in each. Resident sets (Rss) and proportional sets (Pss:
// a page shared by n processes counts 1/n in each) are both read from
// /proc/<pid>/smaps_rollup, and with the resident peak its anonymous part
// (heaps, stacks, copied pages: each process's own), the rest being pages
// of files (libraries, fonts) that every process mapping them counts again
// in its resident set. A child caught between a spawn's clone and its
// exec still runs in its parent's memory and is left out.
class TreeMemorySampler {
 public:
  struct Peak {
    double treeRssMiB = 0;    // the largest sum of resident sets seen at one moment
    double rootRssMiB = 0;    // the root's part of it
    double belowRssMiB = 0;   // the processes' below it, at that moment
    double rootAnonMiB = 0;   // the anonymous part of the root's resident set at that moment
    double belowAnonMiB = 0;  // the same of the processes below it
    double treePssMiB = 0;    // the largest sum of proportional sets seen at one moment
    double rootPssMiB = 0;    // the root's part of it
    double belowPssMiB = 0;   // the processes' below it, at that moment
    // The processes below the root at the resident peak, by name (a
    // service and the workers it forked share one), their resident sets
    // added up.
    std::map<std::string, double> belowRssMiBByName;
  };

  explicit TreeMemorySampler(pid_t root);
  ~TreeMemorySampler();
  TreeMemorySampler(const TreeMemorySampler&) = delete;
  TreeMemorySampler& operator=(const TreeMemorySampler&) = delete;

  // Stops sampling and answers the peak.
  Peak stop();

  // The processes below `root` now, at every depth.
  static std::vector<pid_t> descendants(pid_t root);

 private:
  void sample();

  const pid_t m_root;
  Peak m_peak;
  std::atomic<bool> m_stopping{false};
  std::thread m_thread;
};

}  // namespace vantry::bench
