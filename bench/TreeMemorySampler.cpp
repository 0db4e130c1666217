#include "bench/TreeMemorySampler.h"

#include <dirent.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vantry::bench {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);

struct Sizes {
  long rssKiB = 0;
  long pssKiB = 0;
  long anonKiB = 0;
};

Sizes sizesOf(pid_t pid) {
  Sizes sizes;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Rss:", 0) == 0) sizes.rssKiB = std::atol(line.c_str() + 4);
    if (line.rfind("Pss:", 0) == 0) sizes.pssKiB = std::atol(line.c_str() + 4);
    if (line.rfind("Anonymous:", 0) == 0) sizes.anonKiB = std::atol(line.c_str() + 10);
  }
  return sizes;
}

pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 > line.size()) return 0;
  return pid_t(std::atol(line.c_str() + close + 4));  // after ") S "
}

// Whether `pid` is a child that still runs in its parent's memory, between
// a spawn's clone and its exec: its resident set is its parent's, already
// counted.
bool sharesItsParentsMemory(pid_t pid) {
  const pid_t parent = parentOf(pid);
  return parent > 0 && syscall(SYS_kcmp, parent, pid, KCMP_VM, 0, 0) == 0;
}

std::string nameOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::vector<pid_t> TreeMemorySampler::descendants(pid_t root) {
  // Each thread's own children, as the kernel lists them: a few small reads
  // a process rather than one of every process's status, so that the tree
  // can be read at every sample and a child that lives a moment (a
  // service's worker) is counted from its start.
  std::vector<pid_t> found;
  std::vector<pid_t> stack{root};
  while (!stack.empty()) {
    const pid_t pid = stack.back();
    stack.pop_back();
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) continue;
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream children(tasks + "/" + entry->d_name + "/children");
      for (long child = 0; children >> child;) {
        found.push_back(pid_t(child));
        stack.push_back(pid_t(child));
      }
    }
    closedir(folder);
  }
  return found;
}

TreeMemorySampler::TreeMemorySampler(pid_t root) : m_root(root) {
  m_thread = std::thread([this] {
    while (!m_stopping.load()) {
      const std::vector<pid_t> below = descendants(m_root);
      const Sizes top = sizesOf(m_root);
      Sizes rest;
      std::map<std::string, long> byName;
      for (const pid_t pid : below) {
        if (sharesItsParentsMemory(pid)) continue;
        const Sizes sizes = sizesOf(pid);
        rest.rssKiB += sizes.rssKiB;
        rest.pssKiB += sizes.pssKiB;
        rest.anonKiB += sizes.anonKiB;
        byName[nameOf(pid)] += sizes.rssKiB;
      }
      const double treeRss = double(top.rssKiB + rest.rssKiB) / 1024.0;
      if (treeRss > m_peak.treeRssMiB) {
        m_peak.treeRssMiB = treeRss;
        m_peak.rootRssMiB = double(top.rssKiB) / 1024.0;
        m_peak.belowRssMiB = double(rest.rssKiB) / 1024.0;
        m_peak.rootAnonMiB = double(top.anonKiB) / 1024.0;
        m_peak.belowAnonMiB = double(rest.anonKiB) / 1024.0;
        m_peak.belowRssMiBByName.clear();
        for (const auto& [name, kiB] : byName) m_peak.belowRssMiBByName[name] = double(kiB) / 1024.0;
      }
      const double treePss = double(top.pssKiB + rest.pssKiB) / 1024.0;
      if (treePss > m_peak.treePssMiB) {
        m_peak.treePssMiB = treePss;
        m_peak.rootPssMiB = double(top.pssKiB) / 1024.0;
        m_peak.belowPssMiB = double(rest.pssKiB) / 1024.0;
      }
      std::this_thread::sleep_for(kInterval);
    }
  });
}

TreeMemorySampler::~TreeMemorySampler() { stop(); }

TreeMemorySampler::Peak TreeMemorySampler::stop() {
  if (m_thread.joinable()) {
    m_stopping = true;
    m_thread.join();
  }
  return m_peak;
}

}  // namespace vantry::bench
