#pragma once

#include "handoff/HandoffConnection.h"
#include "handoff/HandoffRequest.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

// Finds the application and hands requests to it over the hand-off socket.
// The location is looked up afresh on every call. The home is VANTRY_HOME
// (the application, or the folder that holds it), none when it is unset;
// the calls that are given none read it from the environment then.
class ApplicationLauncher {
 public:
  static constexpr char kExecutableName[] = "Vantry";

  static std::optional<QString> homeFromEnvironment();

  // The home when there is one (and the "Using 'VANTRY_HOME' environment
  // variable: " line is printed), else the application of the tool's own
  // copy, else nothing.
  static std::optional<QString> applicationLocation(
      const std::optional<QString>& home = homeFromEnvironment());

  // The application of the copy whose tool is `tool` (links resolved):
  // beside it in the build tree, in the program folder of an installed tree
  // (see platform::ProgramLayout).
  static std::optional<QString> applicationOfTool(const QString& tool);

  // The program started when nothing listens: the location, or the
  // application found on the search path.
  static std::optional<QString> openApplicationArguments(
      const std::optional<QString>& home = homeFromEnvironment());

  // Brings the application up with no document; throws HandoffError.
  static void launchApplication(const std::optional<QString>& home = homeFromEnvironment());

  // Hands `request` over and waits until its documents are open (or, with an
  // application that does not report that, until it is accepted); throws
  // HandoffError, with the application's message when they could not be
  // opened. The returned connection ends with the application.
  static std::unique_ptr<HandoffConnection> openDocument(
      const HandoffRequest& request, const std::optional<QString>& home = homeFromEnvironment());
};

}  // namespace vantry
