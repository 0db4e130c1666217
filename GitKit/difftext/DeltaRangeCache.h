#pragma once

#include "GitKit/difftext/DeltaRangeCaching.h"

#include <unordered_map>
#include <vector>

namespace vantry {

// Where the diff text controller last saw each delta's text, by delta key.
// A range is a hint: a look-up checks it against the text's
// "deltaAndHeader" run and searches the text when they disagree. As the
// update edits keep each delta's text one stretch of its value, a range
// whose ends hold the delta, with other values just outside them, is that
// run, checked without a walk over the file's runs. Entries
// are never shifted when text before them changes; instead, recording a
// delta again drops every range recorded after it, since its move may have
// moved all of them.
//
// Main thread only, like the storage it describes.
class DeltaRangeCache : public DeltaRangeCaching {
 public:
  // The recorded range when it still holds exactly `delta`'s text (a range
  // reaching the end of the text is not trusted), else the range that a
  // search by paths finds, recorded again; none, and forgotten, when the text
  // holds no version of the file.
  std::optional<platform::TextRange> deltaRange(const Delta& delta,
                                                const platform::AttributedString& text) override;
  void setDeltaRange(const Delta& delta, std::optional<platform::TextRange> range) override;

  // The range recorded for `delta`, unchecked.
  std::optional<platform::TextRange> recordedRange(const Delta& delta) const;
  void removeAll();
  bool isEmpty() const { return m_ranges.empty(); }

 private:
  void record(const DeltaKey& key, std::optional<platform::TextRange> range);

  std::vector<DeltaKey> m_keys;  // in the order recorded; may repeat, may lack a range
  std::unordered_map<DeltaKey, platform::TextRange> m_ranges;
};

// The first "deltaAndHeader" run of `text` whose delta has `delta`'s old and
// new paths, so also an older version of the same file; none without one.
// Steps from run to run.
std::optional<platform::TextRange> searchDeltaRange(const Delta& delta,
                                                    const platform::AttributedString& text);

}  // namespace vantry
