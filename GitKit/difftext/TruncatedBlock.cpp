/*
 * Both constructors finish with the same fixed geometry, so the row's size does not depend on
 * which kind of delta it was given.
 */
#include "GitKit/difftext/TruncatedBlock.h"

#include <utility>

namespace vantry {

TruncatedBlock::TruncatedBlock(std::shared_ptr<const LiteDelta> delta) : DeltaBlock(std::move(delta)) {
  setGeometry();
}

TruncatedBlock::TruncatedBlock(std::shared_ptr<const Delta> delta) : DeltaBlock(std::move(delta)) {
  setGeometry();
}

void TruncatedBlock::setGeometry() {
  setContentWidth(100, ValueType::absolute);
  setHeight(30);
  setPadding(10);
}

}  // namespace vantry
