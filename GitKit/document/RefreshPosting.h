#pragma once

#include "GitCore/repository/RefreshTrigger.h"

#include <memory>

namespace vantry {

// Every thread keeps a stack of the contexts it runs in. An outer
// preparation, manual or programmatic context wins over any pushed inside
// it; an outer none, filesystem or lowPriority context lets the inner one
// through. Pushes and pops are paired on one thread.
void pushRefreshContext(RefreshContext context);
void popRefreshContext();
// The top of the calling thread's stack; none when it is empty.
RefreshContext currentRefreshContext();

// Posts one notification per set bit of `trigger` (lowest first), with
// `object`, through the main thread's notification queue: preparation,
// manual and programmatic at once; the others coalesced on name and
// object, lowPriority only when the main loop is idle. The posting runs
// inside `context`, so that observers of a synchronous post read it.
// Main thread only.
void postRefresh(RefreshTrigger trigger, RefreshContext context, const std::shared_ptr<void>& object);

// The entry point for any thread. On the main thread it posts directly; from
// another thread it waits for the main thread to post a preparation, manual
// or programmatic refresh and hands every other context over without
// waiting. A thread holding the workspace-diff lock never waits for the main
// thread (the main thread may be waiting for that lock), and on the main
// thread such a post is deferred to a later turn of the main queue.
void postRefreshOnMain(RefreshTrigger trigger, RefreshContext context, const std::shared_ptr<void>& object);

}  // namespace vantry
