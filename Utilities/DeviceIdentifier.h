#pragma once

#include <QString>

#include <mutex>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace vantry {

// The identifier of this device, for the usage-analytics client: a random
// UUID made on first use and kept in the user defaults under
// "__device_identifier". No hardware address is read or handed out, so the
// identifier tells nothing about the machine and can be reset with the
// settings.
class DeviceIdentifier {
 public:
  static constexpr const char* kDefaultsKey = "__device_identifier";

  // The process-wide instance over the standard user defaults.
  static DeviceIdentifier& shared();

  explicit DeviceIdentifier(platform::UserDefaults& defaults);

  // Worked out once, then cached; any thread.
  QString identifier();

 private:
  platform::UserDefaults& m_defaults;
  std::mutex m_mutex;
  std::optional<QString> m_identifier;
};

}  // namespace vantry
