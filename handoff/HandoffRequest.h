#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantry {

// What the tool hands to the running application: documents to open (paths
// of repositories, files or session folders) or a link. A request with
// neither only brings the application up.
//
// On the wire each request and each reply is one compact JSON object on one
// line: {"documents":[...],"url":"..."} and {"status":0} or
// {"status":1,"error":"..."}.
//
// A tool that wants to know whether its documents opened adds
// "awaitsOutcome":true; an application that will say so accepts with
// "outcomeFollows":true and later sends a second reply, the outcome. Both
// keys are written only when true, so each side still speaks to a peer that
// knows neither: an older application never promises an outcome, and an
// older tool never asks for one.
//
// A start of the application with nothing to open adds "reopen":true: the
// user asks to see the application, so it shows a window even when none is
// open. The tool's own bringing up leaves it out, so that a window does not
// flash before the document it hands over next. Written only when true.
//
// "activationToken" carries the token the desktop gave the requesting
// process to bring a window to the front (Wayland's xdg-activation, from
// its XDG_ACTIVATION_TOKEN); without it a compositor leaves the window
// behind the others. Written only when there is one.
//
// "display" names where a start of the application shows its windows (its
// window system and display, as "xcb :0"): an application that shows its
// windows elsewhere refuses the request, so that the start does not end as
// if it had shown one. The tool leaves it out, as older starts do.
struct HandoffRequest {
  QStringList documents;
  std::optional<QUrl> url;
  bool awaitsOutcome = false;
  bool reopen = false;
  QString activationToken{};
  QString display{};

  // The token this process was started with; empty without one.
  static QString activationTokenOfThisProcess();

  QByteArray encode() const;
  // Absent for anything but a well-formed request line.
  static std::optional<HandoffRequest> decode(const QByteArray& line);

  bool operator==(const HandoffRequest& other) const = default;
};

struct HandoffReply {
  int status = 0;
  QString error;
  // Only in an acceptance: the outcome reply is on its way.
  bool outcomeFollows = false;

  QByteArray encode() const;
  static std::optional<HandoffReply> decode(const QByteArray& line);
};

}  // namespace vantry
