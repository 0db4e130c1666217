#pragma once

#include "platform/ui/text/FenwickTree.h"

#include <cstdint>
#include <vector>

namespace platform::ui {

// The heights of a text's paragraphs in pixels, each an estimate until the
// paragraph is laid out, and their running sums: the top of a paragraph and
// the paragraph at a height in logarithmic time.
class HeightIndex {
 public:
  qsizetype count() const { return qsizetype(m_heights.size()); }
  double height(qsizetype paragraph) const { return m_heights[size_t(paragraph)]; }
  bool isMeasured(qsizetype paragraph) const { return m_measured[size_t(paragraph)] != 0; }
  double top(qsizetype paragraph) const { return m_tree.prefix(paragraph); }
  double total() const { return m_tree.total(); }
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
  std::vector<double> m_heights;
  std::vector<std::uint8_t> m_measured;
  FenwickTree<double> m_tree;
};

}  // namespace platform::ui
