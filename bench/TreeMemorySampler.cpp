#include "bench/TreeMemorySampler.h"

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace vantry::bench {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(5);
// The process table is read again this often: services start late.
constexpr int kSamplesPerTableRead = 20;

struct Sizes {
  long rssKiB = 0;
  long pssKiB = 0;
};

Sizes sizesOf(pid_t pid) {
  Sizes sizes;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Rss:", 0) == 0) sizes.rssKiB = std::atol(line.c_str() + 4);
    if (line.rfind("Pss:", 0) == 0) sizes.pssKiB = std::atol(line.c_str() + 4);
  }
  return sizes;
}

}  // namespace

std::vector<pid_t> TreeMemorySampler::descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (*end != '\0' || pid <= 0) continue;
      std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
      std::string line;
      std::getline(stat, line);
      // The name may hold spaces and parentheses: the fields follow its last ')'.
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos || close + 4 > line.size()) continue;
      const pid_t parent = pid_t(std::atol(line.c_str() + close + 4));
      children.emplace(parent, pid_t(pid));
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> stack{root};
  while (!stack.empty()) {
    const pid_t pid = stack.back();
    stack.pop_back();
    const auto [from, to] = children.equal_range(pid);
    for (auto child = from; child != to; ++child) {
      found.push_back(child->second);
      stack.push_back(child->second);
    }
  }
  return found;
}

TreeMemorySampler::TreeMemorySampler(pid_t root) : m_root(root) {
  m_thread = std::thread([this] {
    std::vector<pid_t> below;
    for (int count = 0; !m_stopping.load(); ++count) {
      if (count % kSamplesPerTableRead == 0) below = descendants(m_root);
      const Sizes top = sizesOf(m_root);
      Sizes rest;
      for (const pid_t pid : below) {
        const Sizes sizes = sizesOf(pid);
        rest.rssKiB += sizes.rssKiB;
        rest.pssKiB += sizes.pssKiB;
      }
      const double treeRss = double(top.rssKiB + rest.rssKiB) / 1024.0;
      if (treeRss > m_peak.treeRssMiB)
        m_peak = {treeRss, double(top.rssKiB) / 1024.0, double(rest.rssKiB) / 1024.0, m_peak.treePssMiB};
      m_peak.treePssMiB = std::max(m_peak.treePssMiB, double(top.pssKiB + rest.pssKiB) / 1024.0);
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
