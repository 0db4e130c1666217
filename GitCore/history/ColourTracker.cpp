/*
 * Keeps lane colours in a queue from least to most recently used, under one mutex.
 */
#include "GitCore/history/ColourTracker.h"

namespace vantry {

std::int8_t ColourTracker::nextColourIndex() {
  std::lock_guard lock(m_mutex);
  // The queue never shrinks, so there is always a first entry. After markUsed(3) on a fresh pool
  // the order is 1, 2, 4, 5, 6, 7, 3, and this takes 1.
  const std::int8_t colour = m_colourIndexes.takeFirst();
  m_colourIndexes.append(colour);
  return colour;
}

void ColourTracker::markUsed(std::int8_t colourIndex) {
  if (colourIndex <= 0) return;
  std::lock_guard lock(m_mutex);
  const qsizetype index = m_colourIndexes.indexOf(colourIndex);
  if (index >= 0) m_colourIndexes.removeAt(index);
  m_colourIndexes.append(colourIndex);
}

QList<std::int8_t> ColourTracker::colourIndexes() const {
  std::lock_guard lock(m_mutex);
  return m_colourIndexes;
}

}  // namespace vantry
