// The kit's documents open with the windows the application registers at
// start; every test binary that opens them links this file.
#include "Keel2Kit/window/Keel2WindowRegistration.h"

#include <gtest/gtest.h>

namespace {

class KitWindows : public ::testing::Environment {
 public:
  void SetUp() override { vantry::registerKeel2Windows(); }
};

[[maybe_unused]] const ::testing::Environment* const kKitWindows =
    ::testing::AddGlobalTestEnvironment(new KitWindows);

}  // namespace
