#pragma once

namespace vantry {

// The priority class of the work on one thread.
enum class QualityOfService { utility, background };

// Sets the calling thread's CPU and I/O scheduling for `quality`: utility is
// the normal policy at the normal best-effort I/O level, background the
// batch policy at the lowest best-effort I/O level. Both directions need no
// privilege, so the thread can go back and forth; the setting stays until
// changed. Failures leave the thread as it was.
void setCurrentThreadQualityOfService(QualityOfService quality);

}  // namespace vantry
