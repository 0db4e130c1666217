#pragma once

#include "GitCore/diff/Delta.h"
#include "platform/AttributedString.h"

#include <optional>

namespace vantry {

// Where each delta's text sits in the diff text storage, as the update edits
// need it: the diff text controller's range cache implements it. A recorded
// range is a hint that the look-up checks against the text's
// "deltaAndHeader" runs, searching the text when they disagree.
class DeltaRangeCaching {
 public:
  virtual ~DeltaRangeCaching() = default;

  // The range of `delta`'s text in `text`, or none when it holds none.
  virtual std::optional<platform::TextRange> deltaRange(const Delta& delta,
                                                        const platform::AttributedString& text) = 0;
  // Records `delta`'s range, or with none forgets it.
  virtual void setDeltaRange(const Delta& delta, std::optional<platform::TextRange> range) = 0;
};

}  // namespace vantry
