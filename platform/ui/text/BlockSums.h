#pragma once

#include "platform/ui/text/FenwickTree.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace platform::ui {

// A value per line of a text and the running sums of the values. The sums
// are kept only per block of lines, so that a text of millions of lines
// pays a byte a line for them rather than a sum a line; a prefix or a
// search then adds up at most one block of values after the tree's answer.
template <class Value, class Sum>
class BlockSums {
 public:
  static constexpr qsizetype kBlock = 16;

  qsizetype size() const { return qsizetype(m_values.size()); }
  Value value(qsizetype index) const { return m_values[size_t(index)]; }
  const std::vector<Value>& values() const { return m_values; }

  void assign(std::vector<Value> values) {
    m_values = std::move(values);
    sumBlocksFrom(0);
    m_tree.assign(m_blocks);
  }

  // `removed` values from `first` on give way to [begin, end).
  template <class Iterator>
  void replace(qsizetype first, qsizetype removed, Iterator begin, Iterator end) {
    m_values.erase(m_values.begin() + first, m_values.begin() + first + removed);
    m_values.insert(m_values.begin() + first, begin, end);
    const qsizetype block = first / kBlock;
    sumBlocksFrom(block);
    m_tree.assignFrom(m_blocks, block);
  }

  void set(qsizetype index, Value value) {
    const Sum delta = Sum(value) - Sum(m_values[size_t(index)]);
    m_values[size_t(index)] = value;
    m_blocks[size_t(index / kBlock)] += delta;
    m_tree.add(index / kBlock, delta);
  }

  // The sum of the values before `index` (0 <= index <= size).
  Sum prefix(qsizetype index) const {
    const qsizetype block = index / kBlock;
    Sum sum = m_tree.prefix(block);
    for (qsizetype i = block * kBlock; i < index; ++i) sum += Sum(m_values[size_t(i)]);
    return sum;
  }

  Sum total() const { return m_tree.total(); }

  // The greatest index whose prefix is at most `value` (so zero values are
  // skipped); size() when value lies at or beyond the total.
  qsizetype find(Sum value) const {
    const qsizetype block = m_tree.find(value);
    qsizetype index = block * kBlock;
    if (index >= size()) return size();
    Sum sum = m_tree.prefix(block);
    while (index < size() && !(value < sum + Sum(m_values[size_t(index)]))) {
      sum += Sum(m_values[size_t(index)]);
      ++index;
    }
    return index;
  }

 private:
  void sumBlocksFrom(qsizetype block) {
    const size_t count = (m_values.size() + size_t(kBlock) - 1) / size_t(kBlock);
    m_blocks.resize(count);
    for (size_t b = size_t(block); b < count; ++b) {
      Sum sum{};
      const size_t end = std::min(m_values.size(), (b + 1) * size_t(kBlock));
      for (size_t i = b * size_t(kBlock); i < end; ++i) sum += Sum(m_values[i]);
      m_blocks[b] = sum;
    }
  }

  std::vector<Value> m_values;
  std::vector<Sum> m_blocks;  // the sum of each block's values
  FenwickTree<Sum> m_tree;    // over the blocks
};

}  // namespace platform::ui
