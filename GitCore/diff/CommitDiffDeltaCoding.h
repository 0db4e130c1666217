#pragma once

#include "GitCore/diff/Delta.h"
#include "platform/xpc/Object.h"

#include <optional>
#include <span>
#include <vector>

namespace vantry {

// The delta lists that the diff services send, written and read in their
// wire form directly. The bytes are those the XPC value coder writes for a
// std::vector<Delta> and the values those it reads back, without its
// containers, key lookups and type dispatch for every field: a commit's
// answer holds thousands of deltas.
class CommitDiffDeltaCoding {
 public:
  // The list as XPCEncoder::encode makes it, its containers in wire form.
  // A long list is written a run of deltas at a time on the parallel pool
  // and keeps the runs, whose bytes a frame is then sent from.
  static xpc::Object encode(std::span<const Delta> deltas);
  // The same, on the calling thread alone: for a caller whose own work
  // holds the parallel pool, which it would otherwise wait for.
  static xpc::Object encodeOnThisThread(std::span<const Delta> deltas);
  // The list of an object in wire form with exactly the shape `encode`
  // writes; none for any other object, which the value coder then reads
  // (with its errors).
  static std::optional<std::vector<Delta>> decode(const xpc::Object& object);
};

}  // namespace vantry
