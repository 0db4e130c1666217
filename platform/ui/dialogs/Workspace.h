#pragma once

#include <QUrl>

namespace platform::ui {

// The desktop: opening links and files in the programs the user chose. The
// process uses the desktop services; tests install a workspace that records.
class Workspace {
 public:
  virtual ~Workspace() = default;

  // Hands `url` to the desktop as one argument, never through a shell.
  virtual bool open(const QUrl& url) = 0;
  // Shows the file `fileUrl` selected in the file manager; where none
  // answers, opens its folder.
  virtual bool reveal(const QUrl& fileUrl);

  // A callback link that came from outside: opened only for http and https,
  // so that a link can never start a program of its choosing. False when it
  // is refused or fails.
  bool openCallback(const QUrl& url);
  static bool isAllowedCallback(const QUrl& url);

  static Workspace& current();
  // Not owned; null brings back the desktop services.
  static void setCurrent(Workspace* workspace);
};

}  // namespace platform::ui
