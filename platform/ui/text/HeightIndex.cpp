/*
 * Keeps two parallel sequences in step, the summed heights and a flag per paragraph that tells a
 * measured height from an estimate.
 */
#include "platform/ui/text/HeightIndex.h"

#include <algorithm>

namespace platform::ui {

qsizetype HeightIndex::paragraphAt(double y) const {
  if (count() == 0) return 0;
  // With heights 20, 30 and 10, y = 20 gives paragraph 1; y = 100 makes find() return 3, clamped
  // to 2.
  return std::clamp<qsizetype>(m_heights.find(std::max(0.0, y)), 0, count() - 1);
}

void HeightIndex::assign(std::vector<double> estimates) {
  m_measured.assign(estimates.size(), false);
  m_heights.assign(std::move(estimates));
}

void HeightIndex::replace(qsizetype first, qsizetype removed, const std::vector<double>& estimates) {
  // Equal counts change values in place, sparing the shift of later entries and the rebuild of the
  // sums after them.
  if (removed == qsizetype(estimates.size())) {
    for (size_t i = 0; i < estimates.size(); ++i) setEstimate(first + qsizetype(i), estimates[i]);
    return;
  }
  m_heights.replace(first, removed, estimates.begin(), estimates.end());
  m_measured.erase(m_measured.begin() + first, m_measured.begin() + first + removed);
  m_measured.insert(m_measured.begin() + first, estimates.size(), false);
}

double HeightIndex::setMeasured(qsizetype paragraph, double height) {
  const double delta = height - m_heights.value(paragraph);
  if (delta != 0) m_heights.set(paragraph, height);
  m_measured[size_t(paragraph)] = true;
  return delta;
}

void HeightIndex::setEstimate(qsizetype paragraph, double height) {
  // setMeasured() sets the flag, so clearing it has to come second.
  setMeasured(paragraph, height);
  m_measured[size_t(paragraph)] = false;
}

}  // namespace platform::ui
