#pragma once

#include "platform/ui/dialogs/AlertPresenter.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace vantry {

// The alert an error shows: its texts and buttons, and the long output
// (of a git process, say) that goes below them.
struct ErrorAlert {
  platform::ui::Alert alert;
  std::optional<QString> detailText;  // none: no output area, even an empty one
};

// An error that knows how it is shown: a warning alert with its message,
// its output when it has some, and the buttons it offers.
class DisplayableError {
 public:
  virtual ~DisplayableError() = default;

  virtual std::optional<QString> errorMessage() const = 0;
  virtual std::optional<QString> errorOutput() const { return std::nullopt; }
  // The default: warning style, the title (else "Operation Failed"), the
  // message, a "Dismiss" button and the output.
  virtual void configure(ErrorAlert& alert, const std::optional<QString>& title) const;
};

// The displayable form of `error`: the error itself when it is a
// DisplayableError, the git layer's process error seen as one, else null.
// The answer keeps the error alive.
std::shared_ptr<const DisplayableError> displayableError(const std::exception_ptr& error);

// The text an error is described by: the message of a document error, the
// error's own text otherwise.
QString errorDescription(const std::exception_ptr& error);

}  // namespace vantry
