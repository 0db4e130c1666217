#pragma once

#include <QString>

namespace platform {
class UserDefaults;
}

namespace vantry {

// Where avatars are asked for. Each value is a setting, so that another
// service (or a mirror) can stand in; the defaults are the public services.
struct AvatarEndpoints {
  QString gitHubNoReplySuffix = QStringLiteral("@users.noreply.github.com");
  QString gitHubWebHost = QStringLiteral("github.com");
  QString gitHubAvatarHost = QStringLiteral("avatars.githubusercontent.com");
  QString gravatarAvatarPrefix = QStringLiteral("https://www.gravatar.com/avatar/");

  // The settings "AvatarGitHubNoReplySuffix", "AvatarGitHubWebHost",
  // "AvatarGitHubAvatarHost" and "AvatarGravatarPrefix"; a missing or empty
  // one keeps its default.
  static AvatarEndpoints fromDefaults(const platform::UserDefaults& defaults);
};

}  // namespace vantry
