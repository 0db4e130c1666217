/*
 * Builds the avatar service addresses by laying stored settings over the defaults that the
 * struct's own initialisers supply.
 */
#include "GitKit/historyview/avatars/AvatarEndpoints.h"

#include "platform/UserDefaults.h"

namespace vantry {

AvatarEndpoints AvatarEndpoints::fromDefaults(const platform::UserDefaults& defaults) {
  AvatarEndpoints endpoints;
  // `value` already holds its default here and is written only on a usable setting, so each of the
  // four falls back independently.
  auto read = [&](const char* key, QString& value) {
    const std::optional<QString> stored = defaults.stringValue(QString::fromLatin1(key));
    if (stored && !stored->isEmpty()) value = *stored;
  };
  read("AvatarGitHubNoReplySuffix", endpoints.gitHubNoReplySuffix);
  read("AvatarGitHubWebHost", endpoints.gitHubWebHost);
  read("AvatarGitHubAvatarHost", endpoints.gitHubAvatarHost);
  read("AvatarGravatarPrefix", endpoints.gravatarAvatarPrefix);
  return endpoints;
}

}  // namespace vantry
