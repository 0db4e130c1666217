#pragma once

#include "app/shell/AppDelegate.h"
#include "tests/App/AppTestSupport.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/common/TestSupport.h"

#include <chrono>
#include <memory>

namespace vantry::app::test {

// The application's documents and its launched delegate, beside a
// repository the test makes; every document is closed afterwards.
class AppRepositoryFixture : public vantry::test::GitRepositoryFixture {
 protected:
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    delegate = std::make_unique<AppDelegate>(*fixture.controller);
    delegate->launch({});
  }
  void TearDown() override {
    EXPECT_TRUE(vantry::test::closeDocuments(fixture.controller->documents()));
    delegate.reset();
    GitRepositoryFixture::TearDown();
  }

  ControllerFixture fixture;
  std::unique_ptr<AppDelegate> delegate;
};

}  // namespace vantry::app::test
