#include "GitKit/difftext/TruncatedBlock.h"

#include <utility>

namespace vantry {

TruncatedBlock::TruncatedBlock(AnyLiteDelta delta) : DeltaBlock(std::move(delta)) {
  setContentWidth(100, ValueType::absolute);
  setHeight(30);
  setPadding(10);
}

}  // namespace vantry
