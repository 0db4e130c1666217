#pragma once

#include "platform/ui/text/BlockSums.h"

#include <vector>

namespace platform::ui {

// The heights of a text's paragraphs in pixels, each an estimate until the
// paragraph is laid out, and their running sums: the top of a paragraph and
// the paragraph at a height in logarithmic time.
class HeightIndex {
 public:
  qsizetype count() const { return m_heights.size(); }
  double height(qsizetype paragraph) const { return m_heights.value(paragraph); }
  bool isMeasured(qsizetype paragraph) const { return m_measured[size_t(paragraph)]; }
  double top(qsizetype paragraph) const { return m_heights.prefix(paragraph); }
  double total() const { return m_heights.total(); }
  // The paragraph whose stretch holds `y`, clamped to the paragraphs.
  qsizetype paragraphAt(double y) const;

  // Every paragraph estimated anew.
  void assign(std::vector<double> estimates);
  // `removed` paragraphs from `first` on give way to the estimates.
  void replace(qsizetype first, qsizetype removed, const std::vector<double>& estimates);
  // The laid-out height of a paragraph; returns how much it changed.
  double setMeasured(qsizetype paragraph, double height);
  // Forgets a paragraph's measure and gives it an estimate.
  void setEstimate(qsizetype paragraph, double height);

 private:
  BlockSums<double, double> m_heights;
  std::vector<bool> m_measured;  // a bit a paragraph
};

}  // namespace platform::ui
