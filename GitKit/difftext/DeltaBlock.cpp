#include "GitKit/difftext/DeltaBlock.h"

#include <utility>

namespace vantry {

DeltaBlock::DeltaBlock(AnyLiteDelta delta) : m_delta(std::move(delta)) {}

const LiteDelta& DeltaBlock::delta() const {
  return std::visit([](const auto& delta) -> const LiteDelta& { return delta; }, m_delta);
}

}  // namespace vantry
