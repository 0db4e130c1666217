#pragma once

#include "GitKit/document/RepositoryWindowController.h"
#include "platform/ui/document/WindowController.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

// How the kit's documents get their windows, which lie above them: the
// window layer fills in one factory per window kind (registerKeel2Windows)
// before any document is shown, and a document whose factory is missing
// logs it and stays without a window. Main thread.
struct Keel2WindowFactories {
  // A difftool or revision-diff window and how to name the revisions its
  // title shows; the setter may only be called while the controller lives.
  struct DiffWindow {
    std::unique_ptr<RepositoryWindowController> controller;
    std::function<void(std::optional<QString> subtitle)> setSubtitle;
  };
  // A git mergetool window and how to start loading its three texts; the
  // loader does nothing once the window is gone.
  struct MergeWindow {
    std::unique_ptr<platform::ui::WindowController> controller;
    std::function<void()> loadTexts;
  };

  // `frameKey`: the user default the window's frame is kept under.
  std::function<DiffWindow(const QString& frameKey)> diffTool;
  std::function<MergeWindow()> gitMergeTool;
  // A repository window with its history sidebar and main tabs;
  // `tabbingIdentifier` groups the windows of one repository.
  std::function<std::unique_ptr<RepositoryWindowController>(const QString& frameKey,
                                                            const std::optional<QString>& tabbingIdentifier)>
      repository;

  // The factories of the process.
  static Keel2WindowFactories& shared();
};

}  // namespace vantry
