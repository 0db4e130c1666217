/*
 * Turns the class numbers of two texts' lines into an ordered list of changes. One working object
 * is built for each call: patience or classic sets a flag on every line left without a partner,
 * compact then slides the flagged groups on each side, and script reads the flags back as ranges.
 * patience recurses between its anchors and hands stretches without any to classic, which thins
 * out the lines and lets compareRecords halve the rest around splitBox. The per-class counts are
 * shared by patience and classic, so both must find them all zero and leave them so.
 */
#include "GitCore/diff/LineDiff.h"

#include <algorithm>
#include <limits>

namespace vantry {

namespace {

// The split's limits: below this cost it never takes a shortcut, past the
// larger of this and the square root of the diagonals it stops searching.
constexpr std::int64_t kMinimumMaxCost = 256;
constexpr std::int64_t kHeuristicMinimumCost = 256;
// A run of this many equal lines counts as a good snake.
constexpr std::int64_t kSnakeLength = 20;
constexpr std::int64_t kHeuristicFactor = 4;
// Stands for "not reached" in the backward vector, where smaller is further; the forward vector
// uses -1 for the same purpose.
constexpr std::int64_t kLineMax = std::numeric_limits<std::int64_t>::max();

// Lines with at least this many partners (or the square root of the side's
// line count, if smaller) count as common enough to drop when they sit among
// lines without any partner.
constexpr std::int64_t kMaxEqualLimit = 1024;
// Bounds the scan around one common line to this many lines each way, so a long file of common
// lines does not cost quadratic time.
constexpr std::int64_t kScanWindow = 100;
constexpr std::int64_t kDiscardRunFactor = 4;

// A power of two above the square root of n and at most twice it, for n > 0: the root doubles for
// every two bits of n. 100 gives 16, 256 gives 32, and 0 gives 1.
std::int64_t roughSquareRoot(std::int64_t n) {
  std::int64_t root = 1;
  for (; n > 0; n >>= 2) root <<= 1;
  return root;
}

enum Partners : char { none = 0, some = 1, many = 2 };

// Whether a line with many partners lies within runs of lines that mostly
// have none, on both sides of it, and so is better dropped.
bool isAmongUnmatched(const char* partners, std::int64_t line, std::int64_t first, std::int64_t last) {
  first = std::max(first, line - kScanWindow);
  last = std::min(last, line + kScanWindow);
  // The line itself is counted as common here and again in the scan after it, so the total of
  // common lines starts at 2.
  std::int64_t unmatchedBefore = 0, commonBefore = 1;
  for (std::int64_t r = 1; line - r >= first; ++r) {
    if (partners[line - r] == none)
      ++unmatchedBefore;
    else if (partners[line - r] == many)
      ++commonBefore;
    else
      break;
  }
  // Both sides need a line without a partner; a common line at the edge of such a run is kept.
  if (unmatchedBefore == 0) return false;
  std::int64_t unmatchedAfter = 0, commonAfter = 1;
  for (std::int64_t r = 1; line + r <= last; ++r) {
    if (partners[line + r] == none)
      ++unmatchedAfter;
    else if (partners[line + r] == many)
      ++commonAfter;
    else
      break;
  }
  if (unmatchedAfter == 0) return false;
  const std::int64_t unmatched = unmatchedBefore + unmatchedAfter;
  const std::int64_t common = commonBefore + commonAfter;
  // Holds when unmatched lines outnumber common ones by more than three to one. With no other
  // common line near, 6 unmatched lines are too few (8 < 8 fails) and 7 are enough (8 < 9).
  return common * kDiscardRunFactor < common + unmatched;
}

// Where to cut a box in two, as positions in the kept lines, and for each half whether its own
// search must go without shortcuts.
struct Split {
  std::int64_t i1 = 0;
  std::int64_t i2 = 0;
  bool minimalBefore = false;
  bool minimalAfter = false;
};

// The middle snake of the box [off1, lim1) x [off2, lim2), searched from both
// corners at once; without `needMinimal` a costly search settles for a
// promising diagonal or for the furthest point reached.
Split splitBox(const std::uint32_t* ha1, std::int64_t off1, std::int64_t lim1, const std::uint32_t* ha2,
               std::int64_t off2, std::int64_t lim2, std::int64_t* forward, std::int64_t* backward,
               bool needMinimal, std::int64_t maxCost) {
  // A diagonal is d = i1 - i2. forward[d] holds the largest i1 reached on it from the top corner,
  // backward[d] the smallest from the bottom one. Both pointers must be valid from dmin - 1 to
  // dmax + 1, since the slots beside the band hold sentinels.
  const std::int64_t dmin = off1 - lim2, dmax = lim1 - off2;
  const std::int64_t fmid = off1 - off2, bmid = lim1 - lim2;
  // The parity of the distance between the corners' diagonals decides which pass can see the
  // searches meet: the forward pass if odd, the backward pass if even. A box of 5 by 4 lines has
  // corners on diagonals 0 and 1, so it is odd.
  const bool odd = ((fmid - bmid) & 1) != 0;
  std::int64_t fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
  // No equal lines are followed at cost 0, because compareRecords has already trimmed them from
  // both corners.
  forward[fmid] = off1;
  backward[bmid] = lim1;
  Split split;
  for (std::int64_t cost = 1;; ++cost) {
    bool gotSnake = false;
    // The band widens by one diagonal at each end per round, with a sentinel beyond it that loses
    // the comparisons below. At the edge of the box it shrinks instead, which keeps d on the
    // parity that belongs to this cost.
    if (fmin > dmin)
      forward[--fmin - 1] = -1;
    else
      ++fmin;
    if (fmax < dmax)
      forward[++fmax + 1] = -1;
    else
      --fmax;
    for (std::int64_t d = fmax; d >= fmin; d -= 2) {
      // Coming from d - 1 skips an old line, coming from d + 1 skips a new one. On a tie the old
      // line is skipped, as that gets one further.
      std::int64_t i1 = forward[d - 1] >= forward[d + 1] ? forward[d - 1] + 1 : forward[d + 1];
      const std::int64_t start = i1;
      std::int64_t i2 = i1 - d;
      for (; i1 < lim1 && i2 < lim2 && ha1[i1] == ha2[i2]; ++i1, ++i2) {
      }
      if (i1 - start > kSnakeLength) gotSnake = true;
      forward[d] = i1;
      // The two searches overlap on this diagonal, so the cheapest path passes through this point
      // and both halves are to be solved exactly.
      if (odd && bmin <= d && d <= bmax && backward[d] <= i1) return Split{i1, i2, true, true};
    }
    if (bmin > dmin)
      backward[--bmin - 1] = kLineMax;
    else
      ++bmin;
    if (bmax < dmax)
      backward[++bmax + 1] = kLineMax;
    else
      --bmax;
    for (std::int64_t d = bmax; d >= bmin; d -= 2) {
      // The mirror of the forward step: from d - 1 a new line is taken back, from d + 1 an old
      // one.
      std::int64_t i1 = backward[d - 1] < backward[d + 1] ? backward[d - 1] : backward[d + 1] - 1;
      const std::int64_t start = i1;
      std::int64_t i2 = i1 - d;
      for (; i1 > off1 && i2 > off2 && ha1[i1 - 1] == ha2[i2 - 1]; --i1, --i2) {
      }
      if (start - i1 > kSnakeLength) gotSnake = true;
      backward[d] = i1;
      if (!odd && fmin <= d && d <= fmax && i1 <= forward[d]) return Split{i1, i2, true, true};
    }
    if (needMinimal) continue;

    // A diagonal far along from its corner, not far off the middle, and
    // ending in a good snake is worth splitting at.
    if (gotSnake && cost > kHeuristicMinimumCost) {
      std::int64_t best = 0;
      for (std::int64_t d = fmax; d >= fmin; d -= 2) {
        const std::int64_t offMiddle = d > fmid ? d - fmid : fmid - d;
        const std::int64_t i1 = forward[d];
        const std::int64_t i2 = i1 - d;
        // Lines covered on both sides less the drift from the corner's diagonal. 700 old and 650
        // new lines covered drift by 50 and score 1300, which passes at cost 300, where more than
        // 1200 is needed.
        const std::int64_t value = (i1 - off1) + (i2 - off2) - offMiddle;
        if (value > kHeuristicFactor * cost && value > best && off1 + kSnakeLength <= i1 && i1 < lim1 &&
            off2 + kSnakeLength <= i2 && i2 < lim2) {
          // Confirms that the 20 lines just before the point are equal. The bounds tested above
          // keep i1 - k and i2 - k inside the box.
          for (std::int64_t k = 1; ha1[i1 - k] == ha2[i2 - k]; ++k) {
            if (k == kSnakeLength) {
              best = value;
              split.i1 = i1;
              split.i2 = i2;
              break;
            }
          }
        }
      }
      if (best > 0) {
        // The half that the forward search has crossed is solved exactly; the unexplored half may
        // take shortcuts again.
        split.minimalBefore = true;
        split.minimalAfter = false;
        return split;
      }
      for (std::int64_t d = bmax; d >= bmin; d -= 2) {
        const std::int64_t offMiddle = d > bmid ? d - bmid : bmid - d;
        const std::int64_t i1 = backward[d];
        const std::int64_t i2 = i1 - d;
        const std::int64_t value = (lim1 - i1) + (lim2 - i2) - offMiddle;
        if (value > kHeuristicFactor * cost && value > best && off1 < i1 && i1 <= lim1 - kSnakeLength &&
            off2 < i2 && i2 <= lim2 - kSnakeLength) {
          // Here the run of equal lines starts at the point itself, so k goes from 0 to 19.
          for (std::int64_t k = 0; ha1[i1 + k] == ha2[i2 + k]; ++k) {
            if (k == kSnakeLength - 1) {
              best = value;
              split.i1 = i1;
              split.i2 = i2;
              break;
            }
          }
        }
      }
      if (best > 0) {
        split.minimalBefore = false;
        split.minimalAfter = true;
        return split;
      }
    }

    // Enough searching: the point that got furthest, forward or backward.
    if (cost >= maxCost) {
      std::int64_t forwardBest = -1, forwardBest1 = -1;
      for (std::int64_t d = fmax; d >= fmin; d -= 2) {
        // A stored i1 may have stepped outside the box, so the point is pulled back along its
        // diagonal to the edge. With lim2 = 50, d = 3 and i1 = 55, i2 would be 52, and the point
        // becomes (53, 50).
        std::int64_t i1 = std::min(forward[d], lim1);
        std::int64_t i2 = i1 - d;
        if (lim2 < i2) i1 = lim2 + d, i2 = lim2;
        if (forwardBest < i1 + i2) {
          forwardBest = i1 + i2;
          forwardBest1 = i1;
        }
      }
      std::int64_t backwardBest = kLineMax, backwardBest1 = kLineMax;
      for (std::int64_t d = bmax; d >= bmin; d -= 2) {
        std::int64_t i1 = std::max(off1, backward[d]);
        std::int64_t i2 = i1 - d;
        if (i2 < off2) i1 = off2 + d, i2 = off2;
        if (i1 + i2 < backwardBest) {
          backwardBest = i1 + i2;
          backwardBest1 = i1;
        }
      }
      // Compares how many lines each search has covered from its own corner; a tie goes to the
      // backward point.
      if ((lim1 + lim2) - backwardBest < forwardBest - (off1 + off2))
        return Split{forwardBest1, forwardBest - forwardBest1, true, false};
      return Split{backwardBest1, backwardBest - backwardBest1, false, true};
    }
  }
}

}  // namespace

LineDiff::LineDiff(const LineClasses& lines, Options options) : m_lines(lines), m_options(options) {
  for (Side side : {Side::old, Side::updated}) {
    // The two extra flags stay clear, so loops that run along changed lines stop at either end of
    // the text without a bounds check.
    m_changed[size_t(side)].assign(size_t(lines.lineCount(side) + 2), 0);
    m_counts[size_t(side)].assign(lines.classCount(), 0);
  }
  if (options.patience) m_newPosition.assign(lines.classCount(), 0);
}

// Both sides must be fully marked before compact runs, because it walks the groups of the two
// sides in step. The old side settles first, and the updated side then slides against the groups
// as they lie after that.
std::vector<LineDiff::Change> LineDiff::changes(const LineClasses& lines, Options options) {
  LineDiff diff(lines, options);
  const std::int64_t oldCount = lines.lineCount(Side::old), newCount = lines.lineCount(Side::updated);
  if (options.patience)
    diff.patience(0, oldCount, 0, newCount);
  else
    diff.classic(0, oldCount, 0, newCount);
  diff.compact(Side::old);
  diff.compact(Side::updated);
  return diff.script();
}

void LineDiff::patience(std::int64_t oldStart, std::int64_t oldCount, std::int64_t newStart,
                        std::int64_t newCount) {
  // With one side empty, every line of the other is changed; with both empty, nothing is marked.
  if (oldCount == 0 || newCount == 0) {
    for (std::int64_t line = newStart; line < newStart + newCount; ++line) mark(Side::updated, line);
    for (std::int64_t line = oldStart; line < oldStart + oldCount; ++line) mark(Side::old, line);
    return;
  }
  const std::vector<std::uint32_t>& oldClasses = m_lines.classes(Side::old);
  const std::vector<std::uint32_t>& newClasses = m_lines.classes(Side::updated);
  std::vector<std::uint32_t>& oldCounts = m_counts[size_t(Side::old)];
  std::vector<std::uint32_t>& newCounts = m_counts[size_t(Side::updated)];
  const std::int64_t oldEnd = oldStart + oldCount, newEnd = newStart + newCount;
  for (std::int64_t line = oldStart; line < oldEnd; ++line) ++oldCounts[oldClasses[size_t(line)]];
  bool hasMatches = false;
  for (std::int64_t line = newStart; line < newEnd; ++line) {
    const std::uint32_t lineClass = newClasses[size_t(line)];
    if (oldCounts[lineClass] == 0) continue;
    hasMatches = true;
    ++newCounts[lineClass];
    // Entries of earlier ranges are not cleared. That does no harm, as an entry is read just for a
    // class counted once in this range, and then it was written here.
    m_newPosition[lineClass] = line;
  }
  struct Anchor {
    std::int64_t oldLine;
    std::int64_t newLine;
  };
  // Lines once on each side, in old order.
  std::vector<Anchor> unique;
  if (hasMatches) {
    for (std::int64_t line = oldStart; line < oldEnd; ++line) {
      const std::uint32_t lineClass = oldClasses[size_t(line)];
      if (oldCounts[lineClass] == 1 && newCounts[lineClass] == 1)
        unique.push_back({line, m_newPosition[lineClass]});
    }
  }
  // Cleared before any recursion or call to classic, which count in the same arrays. Going over
  // the range's own lines costs less than wiping an entry for each class in the texts.
  for (std::int64_t line = oldStart; line < oldEnd; ++line) oldCounts[oldClasses[size_t(line)]] = 0;
  for (std::int64_t line = newStart; line < newEnd; ++line) newCounts[newClasses[size_t(line)]] = 0;
  if (!hasMatches) {
    for (std::int64_t line = oldStart; line < oldEnd; ++line) mark(Side::old, line);
    for (std::int64_t line = newStart; line < newEnd; ++line) mark(Side::updated, line);
    return;
  }
  // The sides share lines, but none that occurs once on each, so there is nothing to anchor on.
  if (unique.empty()) {
    classic(oldStart, oldCount, newStart, newCount);
    return;
  }

  // The longest run of them increasing on the new side too: each pile keeps
  // the entry with the smallest new line that ends a run of its length.
  std::vector<std::int64_t> piles;
  std::vector<std::int64_t> previous(unique.size());
  for (std::size_t entry = 0; entry < unique.size(); ++entry) {
    std::int64_t left = -1, right = std::int64_t(piles.size());
    // Piles up to left end in a smaller new line and piles from right on in a larger one. No two
    // entries are equal, since each has a class of its own.
    while (left + 1 < right) {
      const std::int64_t middle = left + (right - left) / 2;
      if (unique[size_t(piles[size_t(middle)])].newLine > unique[entry].newLine)
        right = middle;
      else
        left = middle;
    }
    previous[entry] = left < 0 ? -1 : piles[size_t(left)];
    ++left;
    if (left == std::int64_t(piles.size()))
      piles.push_back(std::int64_t(entry));
    else
      piles[size_t(left)] = std::int64_t(entry);
  }
  std::vector<Anchor> anchors;
  anchors.reserve(piles.size());
  for (std::int64_t entry = piles.back(); entry >= 0; entry = previous[size_t(entry)])
    anchors.push_back(unique[size_t(entry)]);
  std::reverse(anchors.begin(), anchors.end());
  // Swapping with an empty vector frees the memory at once, so it is not held through the
  // recursion below.
  std::vector<Anchor>().swap(unique);
  std::vector<std::int64_t>().swap(previous);
  std::vector<std::int64_t>().swap(piles);

  // Between anchors: equal lines next to them stay, the rest is diffed anew.
  std::int64_t line1 = oldStart, line2 = newStart;
  // Runs once more after the last anchor, for the stretch up to the end of the range.
  for (std::size_t next = 0;; ++next) {
    std::int64_t next1 = oldEnd, next2 = newEnd;
    if (next < anchors.size()) {
      next1 = anchors[next].oldLine;
      next2 = anchors[next].newLine;
      // Equal lines directly above an anchor pair with each other and stay unmarked, even where
      // they are not unique.
      while (next1 > line1 && next2 > line2 &&
             oldClasses[size_t(next1 - 1)] == newClasses[size_t(next2 - 1)]) {
        --next1;
        --next2;
      }
    }
    while (line1 < next1 && line2 < next2 && oldClasses[size_t(line1)] == newClasses[size_t(line2)]) {
      ++line1;
      ++line2;
    }
    // The stretch leaves out at least one anchor line on each side, so the recursion works on ever
    // smaller ranges and ends.
    if (next1 > line1 || next2 > line2) patience(line1, next1 - line1, line2, next2 - line2);
    if (next == anchors.size()) return;
    // Anchors that follow directly on both sides have nothing between them and are passed over as
    // one block.
    while (next + 1 < anchors.size() && anchors[next + 1].oldLine == anchors[next].oldLine + 1 &&
           anchors[next + 1].newLine == anchors[next].newLine + 1)
      ++next;
    line1 = anchors[next].oldLine + 1;
    line2 = anchors[next].newLine + 1;
  }
}

void LineDiff::classic(std::int64_t oldStart, std::int64_t oldCount, std::int64_t newStart,
                       std::int64_t newCount) {
  const std::array<std::int64_t, kSideCount> starts{oldStart, newStart};
  const std::array<std::int64_t, kSideCount> counts{oldCount, newCount};
  const std::array<const std::uint32_t*, kSideCount> classes{
      m_lines.classes(Side::old).data() + oldStart, m_lines.classes(Side::updated).data() + newStart};
  // Counts cover the whole range, equal ends included, so a line whose partner lies in the trimmed
  // part still counts as having one.
  for (std::size_t side = 0; side < kSideCount; ++side)
    for (std::int64_t line = 0; line < counts[side]; ++line) ++m_counts[side][classes[side][line]];

  // Equal lines at both ends take no part.
  std::int64_t limit = std::min(oldCount, newCount);
  std::int64_t head = 0;
  while (head < limit && classes[0][head] == classes[1][head]) ++head;
  // Keeps head and tail from claiming the same line. For old A A against new A, head takes 1, the
  // limit drops to 0 and tail stays 0.
  limit -= head;
  std::int64_t tail = 0;
  while (tail < limit && classes[0][oldCount - 1 - tail] == classes[1][newCount - 1 - tail]) ++tail;

  // Lines without a partner are changed; so are lines with many partners
  // amid such lines. The rest go to the split.
  std::vector<char> partners;
  for (std::size_t side = 0; side < kSideCount; ++side) {
    const std::vector<std::uint32_t>& otherCounts = m_counts[1 - side];
    // For 100 lines the limit is 16: a line that occurs 16 times or more on the other side counts
    // as common.
    const std::int64_t equalLimit = std::min(roughSquareRoot(counts[side]), kMaxEqualLimit);
    const std::int64_t last = counts[side] - tail - 1;
    partners.assign(size_t(std::max<std::int64_t>(last + 1, 0)), none);
    for (std::int64_t line = head; line <= last; ++line) {
      const std::int64_t matches = otherCounts[classes[side][line]];
      partners[size_t(line)] = matches == 0 ? none : matches >= equalLimit ? many : some;
    }
    m_kept[side].clear();
    m_keptLine[side].clear();
    // A second pass, because isAmongUnmatched also looks at the kinds of lines further down.
    for (std::int64_t line = head; line <= last; ++line) {
      const char kind = partners[size_t(line)];
      if (kind == some || (kind == many && !isAmongUnmatched(partners.data(), line, head, last))) {
        // The kept lines are packed together, so the real line number is stored beside each class
        // to mark the right flag later.
        m_kept[side].push_back(classes[side][line]);
        m_keptLine[side].push_back(starts[side] + line);
      } else {
        // The split does not see a dropped line, so it has to be marked here.
        mark(Side(side), starts[side] + line);
      }
    }
  }
  for (std::size_t side = 0; side < kSideCount; ++side)
    for (std::int64_t line = 0; line < counts[side]; ++line) m_counts[side][classes[side][line]] = 0;

  const std::int64_t kept1 = std::int64_t(m_kept[0].size()), kept2 = std::int64_t(m_kept[1].size());
  // Diagonals run from -kept2 to kept1 with a sentinel slot at each end. For 3 and 2 kept lines
  // that is -3 to 4, or 8 slots. The pointers are set after the resize, which may move the
  // storage, and are offset so that negative diagonals index correctly.
  const std::int64_t diagonals = kept1 + kept2 + 3;
  m_diagonals.resize(size_t(2 * diagonals + 2));
  m_forward = m_diagonals.data() + kept2 + 1;
  m_backward = m_diagonals.data() + diagonals + kept2 + 1;
  // Below 65536 diagonals the limit is 256; a million diagonals give 1024.
  m_maxCost = std::max(roughSquareRoot(diagonals), kMinimumMaxCost);
  compareRecords(0, kept1, 0, kept2, m_options.minimal);
}

// Bounds are positions in the kept lines, not in the texts. Lines trimmed as equal stay unmarked,
// and the recursion ends when one side runs out and the rest of the other is marked.
void LineDiff::compareRecords(std::int64_t off1, std::int64_t lim1, std::int64_t off2, std::int64_t lim2,
                              bool needMinimal) {
  const std::uint32_t* ha1 = m_kept[0].data();
  const std::uint32_t* ha2 = m_kept[1].data();
  for (; off1 < lim1 && off2 < lim2 && ha1[off1] == ha2[off2]; ++off1, ++off2) {
  }
  for (; off1 < lim1 && off2 < lim2 && ha1[lim1 - 1] == ha2[lim2 - 1]; --lim1, --lim2) {
  }
  if (off1 == lim1) {
    for (; off2 < lim2; ++off2) mark(Side::updated, m_keptLine[1][size_t(off2)]);
  } else if (off2 == lim2) {
    for (; off1 < lim1; ++off1) mark(Side::old, m_keptLine[0][size_t(off1)]);
  } else {
    // Both halves reuse the diagonal vectors, which is possible because the split is returned by
    // value before either half starts.
    const Split split =
        splitBox(ha1, off1, lim1, ha2, off2, lim2, m_forward, m_backward, needMinimal, m_maxCost);
    compareRecords(off1, split.i1, off2, split.i2, split.minimalBefore);
    compareRecords(split.i1, lim1, split.i2, lim2, split.minimalAfter);
  }
}

// A group is the run of changed lines, possibly empty, between two unchanged ones. Unchanged lines
// pair off one to one, so both sides have equally many groups, and stepping both together keeps a
// group beside its counterpart.
void LineDiff::compact(Side side) {
  const Side other = side == Side::old ? Side::updated : Side::old;
  const std::int64_t count = m_lines.lineCount(side), otherCount = m_lines.lineCount(other);
  const std::vector<std::uint32_t>& classes = m_lines.classes(side);
  struct Group {
    std::int64_t start = 0;
    std::int64_t end = 0;  // the first unchanged line after it
  };
  const auto first = [&](Side of, Group& group) {
    group.start = group.end = 0;
    while (changed(of, group.end)) ++group.end;
  };
  const auto next = [&](Side of, std::int64_t lineCount, Group& group) {
    if (group.end == lineCount) return false;
    group.start = group.end + 1;
    for (group.end = group.start; changed(of, group.end); ++group.end) {
    }
    return true;
  };
  const auto previous = [&](Side of, Group& group) {
    if (group.start == 0) return false;
    group.end = group.start - 1;
    for (group.start = group.end; changed(of, group.start - 1); --group.start) {
    }
    return true;
  };
  // A group can move down a line when its first line equals the line after it. In A B A with the
  // first two changed, the last two become changed instead and the text reads the same. A group
  // that it then touches is absorbed.
  const auto slideDown = [&](Group& group) {
    if (group.end >= count || classes[size_t(group.start)] != classes[size_t(group.end)]) return false;
    mark(side, group.start++, false);
    mark(side, group.end++);
    while (changed(side, group.end)) ++group.end;
    return true;
  };
  const auto slideUp = [&](Group& group) {
    if (group.start <= 0 || classes[size_t(group.start - 1)] != classes[size_t(group.end - 1)]) return false;
    mark(side, --group.start);
    mark(side, --group.end, false);
    while (changed(side, group.start - 1)) --group.start;
    return true;
  };

  // The other side's group at the same place follows each move, so that a
  // group can come to rest facing changed lines of the other side.
  Group group, otherGroup;
  first(side, group);
  first(other, otherGroup);
  while (true) {
    if (group.end != group.start) {
      std::int64_t size = 0, earliestEnd = 0, endFacingOther = -1;
      // Absorbing a neighbour makes the group larger, which may allow further slides, so the whole
      // range is tried again until the size holds.
      do {
        size = group.end - group.start;
        endFacingOther = -1;
        while (slideUp(group)) previous(other, otherGroup);
        earliestEnd = group.end;
        if (otherGroup.end > otherGroup.start) endFacingOther = group.end;
        while (slideDown(group)) {
          next(other, otherCount, otherGroup);
          if (otherGroup.end > otherGroup.start) endFacingOther = group.end;
        }
      } while (size != group.end - group.start);
      if (group.end != earliestEnd && endFacingOther != -1) {
        // Ends because the slide down has passed a position that faces a changed group; the lowest
        // such position is met first.
        while (otherGroup.end == otherGroup.start) {
          slideUp(group);
          previous(other, otherGroup);
        }
      }
    }
    if (!next(side, count, group)) break;
    next(other, otherCount, otherGroup);
  }
}

std::vector<LineDiff::Change> LineDiff::script() const {
  std::vector<Change> result;
  // Unchanged lines pair off one to one, so both sides reach the start
  // together.
  for (std::int64_t i1 = m_lines.lineCount(Side::old), i2 = m_lines.lineCount(Side::updated);
       i1 >= 0 && i2 >= 0; --i1, --i2) {
    // Looks at the lines just above both positions. At 0 this reads the clear flag before the
    // first line.
    if (!changed(Side::old, i1 - 1) && !changed(Side::updated, i2 - 1)) continue;
    const std::int64_t end1 = i1, end2 = i2;
    while (changed(Side::old, i1 - 1)) --i1;
    while (changed(Side::updated, i2 - 1)) --i2;
    // A count of 0 marks a pure insertion or deletion, with the start at the line it comes before.
    // Old A B against new A X B gives starts 1 and 1, old count 0 and new count 1.
    result.push_back(Change{i1, i2, end1 - i1, end2 - i2});
  }
  std::reverse(result.begin(), result.end());
  return result;
}

}  // namespace vantry
