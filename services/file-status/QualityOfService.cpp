#include "services/file-status/QualityOfService.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantry {

namespace {

// linux/ioprio.h: the class sits above the 13 bits of the level.
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioWhoProcess = 1;
constexpr int kNormalIoLevel = 4;
constexpr int kLowestIoLevel = 7;

}  // namespace

void setCurrentThreadQualityOfService(QualityOfService quality) {
  const bool background = quality == QualityOfService::background;
  sched_param parameter{};
  parameter.sched_priority = 0;
  // On Linux, 0 names the calling thread, not the whole process.
  ::sched_setscheduler(0, background ? SCHED_BATCH : SCHED_OTHER, &parameter);
  const int level = background ? kLowestIoLevel : kNormalIoLevel;
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, (kIoprioClassBestEffort << kIoprioClassShift) | level);
}

}  // namespace vantry
