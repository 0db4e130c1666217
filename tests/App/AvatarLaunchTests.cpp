#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "app/shell/AppDelegate.h"
#include "platform/UserDefaults.h"
#include "tests/App/AppTestSupport.h"
#include "tests/GitKit/AvatarFakeTransport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace vantry::app::test {
namespace {

// Hears of a load's end only.
class Client : public AvatarURLProtocolClient {
 public:
  void didLoadData(const QByteArray&) override {}
  void didFinishLoading() override {}
};

// Launch registers the application's transport, with the avatar hosts of
// the settings; a launch without one (as in every test) leaves avatar loads
// off the network.
TEST(AvatarLaunch, LaunchRegistersTheTransportWithTheSettingsHosts) {
  platform::UserDefaults::standard().setValue(QStringLiteral("AvatarGitHubAvatarHost"),
                                              QStringLiteral("avatars.example.test"));
  const auto transport = std::make_shared<vantry::test::FakeAvatarTransport>();
  {
    ControllerFixture fixture;
    AppDelegate delegate(*fixture.controller);
    delegate.setAvatarTransport(transport);
    delegate.launch({});
  }
  const std::shared_ptr<AvatarURLProtocol> load = AvatarURLProtocol::make(
      QUrl(QStringLiteral("avatar://someone@example.org")), std::make_shared<Client>());
  load->startLoading();
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return transport->count() == 1; }));
  EXPECT_EQ(transport->request(0).url.host(), QStringLiteral("avatars.example.test"));
  load->stopLoading();
  vantry::test::FakeAvatarTransport::dropAllPending();
  AvatarURLProtocol::registerTransport(nullptr, AvatarEndpoints());
  platform::UserDefaults::standard().remove(QStringLiteral("AvatarGitHubAvatarHost"));
}

}  // namespace
}  // namespace vantry::app::test
