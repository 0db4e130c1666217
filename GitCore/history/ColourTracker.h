#pragma once

#include <QList>

#include <cstdint>
#include <mutex>

namespace vantry {

// The pool of lane colours 1 to 7 in order of last use: the first entry is
// the colour used longest ago. Its operations run one at a time.
class ColourTracker {
 public:
  // The colour used longest ago, made the most recent.
  std::int8_t nextColourIndex();
  // Makes a colour of 1 or more the most recent; 0 and below change nothing.
  void markUsed(std::int8_t colourIndex);

  QList<std::int8_t> colourIndexes() const;

 private:
  mutable std::mutex m_mutex;
  QList<std::int8_t> m_colourIndexes{1, 2, 3, 4, 5, 6, 7};
};

}  // namespace vantry
