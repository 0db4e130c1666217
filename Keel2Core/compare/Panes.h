#pragma once

#include <array>
#include <cstddef>

namespace vantry {

// The two sides of a comparison and the three panes of a merge: the one
// index of every per-pane value.
enum class Side { left, right };
enum class MergePane { left, middle, right };

inline constexpr std::array<Side, 2> kSides = {Side::left, Side::right};
inline constexpr std::array<MergePane, 3> kMergePanes = {MergePane::left, MergePane::middle,
                                                         MergePane::right};

// One value per pane, indexed by the pane; iterates in pane order.
template <typename T, typename Pane, std::size_t N>
struct PaneArray {
  constexpr T& operator[](Pane pane) { return values[std::size_t(pane)]; }
  constexpr const T& operator[](Pane pane) const { return values[std::size_t(pane)]; }

  constexpr auto begin() { return values.begin(); }
  constexpr auto end() { return values.end(); }
  constexpr auto begin() const { return values.begin(); }
  constexpr auto end() const { return values.end(); }

  std::array<T, N> values{};
};

template <typename T>
using SideArray = PaneArray<T, Side, 2>;
template <typename T>
using MergePaneArray = PaneArray<T, MergePane, 3>;

}  // namespace vantry
