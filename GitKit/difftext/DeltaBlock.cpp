/*
 * Holds a block's delta by shared ownership.
 */
#include "GitKit/difftext/DeltaBlock.h"

#include <utility>

namespace vantry {

DeltaBlock::DeltaBlock(std::shared_ptr<const LiteDelta> delta) : m_delta(std::move(delta)) {}

// `m_delta` is declared first, so it copies the pointer before the move empties it.
DeltaBlock::DeltaBlock(std::shared_ptr<const Delta> delta) : m_delta(delta), m_wholeDelta(std::move(delta)) {}

}  // namespace vantry
