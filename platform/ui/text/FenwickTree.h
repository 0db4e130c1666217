#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace platform::ui {

// Prefix sums over a list of non-negative values, each value changed and
// each prefix read in logarithmic time. Inserting or removing values
// rebuilds the tree from the first changed value on, in time linear in the
// values from there.
template <class T>
class FenwickTree {
 public:
  FenwickTree() = default;
  explicit FenwickTree(const std::vector<T>& values) { assign(values); }

  void assign(const std::vector<T>& values) {
    m_tree.assign(values.size() + 1, T{});
    for (size_t i = 0; i < values.size(); ++i) m_tree[i + 1] = values[i];
    for (size_t i = 1; i < m_tree.size(); ++i) {
      const size_t parent = i + (i & (~i + 1));
      if (parent < m_tree.size()) m_tree[parent] += m_tree[i];
    }
  }

  // As assign(values) when the values before `first` are the ones the tree
  // holds now, in time linear in the values from `first` on: an edit near
  // the end of a long list costs what it changed.
  void assignFrom(const std::vector<T>& values, qsizetype first) {
    const size_t kept =
        std::min(size_t(std::max<qsizetype>(first, 0)), std::min(values.size(), size_t(size())));
    m_tree.resize(values.size() + 1, T{});
    for (size_t i = kept + 1; i < m_tree.size(); ++i) m_tree[i] = values[i - 1];
    // The kept nodes that reach past the kept values are those on the path
    // of prefix(kept); each is complete and adds into its parent.
    for (size_t i = kept; i > 0; i -= i & (~i + 1)) {
      const size_t parent = i + (i & (~i + 1));
      if (parent < m_tree.size()) m_tree[parent] += m_tree[i];
    }
    for (size_t i = kept + 1; i < m_tree.size(); ++i) {
      const size_t parent = i + (i & (~i + 1));
      if (parent < m_tree.size()) m_tree[parent] += m_tree[i];
    }
  }

  qsizetype size() const { return qsizetype(m_tree.size()) - (m_tree.empty() ? 0 : 1); }

  void add(qsizetype index, T delta) {
    for (size_t i = size_t(index) + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += delta;
  }

  // The sum of the values before `index` (0 <= index <= size).
  T prefix(qsizetype index) const {
    T sum{};
    for (size_t i = size_t(index); i > 0; i -= i & (~i + 1)) sum += m_tree[i];
    return sum;
  }

  T total() const { return prefix(size()); }

  // The index whose stretch [prefix(i), prefix(i + 1)) holds `value`: the
  // greatest i with prefix(i) <= value, skipping zero values; size() when
  // value lies at or beyond the total.
  qsizetype find(T value) const {
    size_t position = 0;
    size_t step = 1;
    while (step * 2 < m_tree.size()) step *= 2;
    for (; step > 0; step /= 2) {
      const size_t next = position + step;
      if (next < m_tree.size() && !(value < m_tree[next])) {
        position = next;
        value -= m_tree[next];
      }
    }
    return qsizetype(position);
  }

 private:
  std::vector<T> m_tree;  // 1-based: m_tree[i] sums the values (i - lowbit(i), i]
};

}  // namespace platform::ui
