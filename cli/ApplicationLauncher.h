#pragma once

#include "handoff/HandoffConnection.h"
#include "handoff/HandoffRequest.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

// Finds the application and hands requests to it over the hand-off socket.
// The location is looked up afresh on every call.
class ApplicationLauncher {
 public:
  static constexpr char kExecutableName[] = "Vantry";

  // VANTRY_HOME when set (the application, or the folder that holds it; the
  // "Using 'VANTRY_HOME' environment variable: " line is printed), else the
  // application of the tool's own copy, else nothing.
  static std::optional<QString> applicationLocation();

  // The application of the copy whose tool is `tool` (links resolved):
  // beside it in the build tree, in the program folder of an installed tree
  // (see platform::ProgramLayout).
  static std::optional<QString> applicationOfTool(const QString& tool);

  // The program started when nothing listens: the location, or the
  // application found on the search path.
  static std::optional<QString> openApplicationArguments();

  // Brings the application up with no document; throws HandoffError.
  static void launchApplication();

  // Hands `request` over and waits until its documents are open (or, with an
  // application that does not report that, until it is accepted); throws
  // HandoffError, with the application's message when they could not be
  // opened. The returned connection ends with the application.
  static std::unique_ptr<HandoffConnection> openDocument(const HandoffRequest& request);
};

}  // namespace vantry
