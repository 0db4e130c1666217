#include "platform/ui/text/HeightIndex.h"

#include <algorithm>

namespace platform::ui {

qsizetype HeightIndex::paragraphAt(double y) const {
  if (m_heights.empty()) return 0;
  return std::clamp<qsizetype>(m_tree.find(std::max(0.0, y)), 0, count() - 1);
}

void HeightIndex::assign(std::vector<double> estimates) {
  m_heights = std::move(estimates);
  m_measured.assign(m_heights.size(), 0);
  m_tree.assign(m_heights);
}

void HeightIndex::replace(qsizetype first, qsizetype removed, const std::vector<double>& estimates) {
  if (removed == qsizetype(estimates.size())) {
    for (size_t i = 0; i < estimates.size(); ++i) setEstimate(first + qsizetype(i), estimates[i]);
    return;
  }
  m_heights.erase(m_heights.begin() + first, m_heights.begin() + first + removed);
  m_heights.insert(m_heights.begin() + first, estimates.begin(), estimates.end());
  m_measured.erase(m_measured.begin() + first, m_measured.begin() + first + removed);
  m_measured.insert(m_measured.begin() + first, estimates.size(), 0);
  m_tree.assignFrom(m_heights, first);
}

double HeightIndex::setMeasured(qsizetype paragraph, double height) {
  const double delta = height - m_heights[size_t(paragraph)];
  if (delta != 0) {
    m_heights[size_t(paragraph)] = height;
    m_tree.add(paragraph, delta);
  }
  m_measured[size_t(paragraph)] = 1;
  return delta;
}

void HeightIndex::setEstimate(qsizetype paragraph, double height) {
  setMeasured(paragraph, height);
  m_measured[size_t(paragraph)] = 0;
}

}  // namespace platform::ui
