#pragma once

#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "tests/GitKit/AvatarFakeTransport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantry::test {

// Avatars through a fake transport, never the network, while it lives. It
// ends once no avatar is loading or drawing its initials: placeholders draw
// with the application's fonts, so none may still run when the test's
// application goes. Fetches nobody answered fail then.
class FakeAvatarScope {
 public:
  FakeAvatarScope() { AvatarURLProtocol::registerTransport(transport, AvatarEndpoints()); }
  ~FakeAvatarScope() {
    size_t answered = 0;
    EXPECT_TRUE(pumpMainUntil([&] {
      while (answered < transport->count()) transport->answer(answered++, networkError());
      return AvatarURLLoader::shared().queue().operationCount() == 0 &&
             PlaceholderImageQueue::shared().operationCount() == 0;
    }));
    AvatarURLProtocol::registerTransport(nullptr, AvatarEndpoints());
    FakeAvatarTransport::dropAllPending();
  }

  std::shared_ptr<FakeAvatarTransport> transport = std::make_shared<FakeAvatarTransport>();
};

}  // namespace vantry::test
