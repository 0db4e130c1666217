#include "GitKit/document/DisplayableError.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/ProcessError.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/DocumentError.h"

namespace vantry {

namespace {

using platform::ui::L;

// A failed git process: its message and error output, and a way to the
// connection settings when it names a remote.
class ProcessErrorDisplay final : public DisplayableError {
 public:
  explicit ProcessErrorDisplay(ProcessError error) : m_error(std::move(error)) {}

  std::optional<QString> errorMessage() const override { return m_error.errorMessage(); }
  std::optional<QString> errorOutput() const override { return m_error.errorOutput(); }
  void configure(ErrorAlert& alert, const std::optional<QString>& title) const override {
    DisplayableError::configure(alert, title);
    if (m_error.remoteName())
      alert.alert.buttons.append(L("document.connection-settings", "Connection Settings\u2026"));
  }

 private:
  ProcessError m_error;
};

}  // namespace

void DisplayableError::configure(ErrorAlert& alert, const std::optional<QString>& title) const {
  alert.alert.style = platform::ui::Alert::Style::warning;
  alert.alert.messageText = title.value_or(L("document.operation-failed", "Operation Failed"));
  alert.alert.informativeText = errorMessage().value_or(QString());
  alert.alert.buttons = {L("document.dismiss", "Dismiss")};
  alert.detailText = errorOutput();
}

std::shared_ptr<const DisplayableError> displayableError(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const DisplayableError& displayable) {
    // Shares the ownership of the exception object, which the pointer keeps.
    auto holder = std::make_shared<std::exception_ptr>(error);
    return std::shared_ptr<const DisplayableError>(holder, &displayable);
  } catch (const ProcessError& processError) {
    return std::make_shared<ProcessErrorDisplay>(processError);
  } catch (...) {
    return nullptr;  // an error of another kind has no display of its own
  }
}

QString errorDescription(const std::exception_ptr& error) {
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (const platform::ui::DocumentError& documentError) {
    return documentError.message();
  } catch (const LibGitError& libGitError) {
    return libGitError.message().value_or(QString::fromUtf8(libGitError.what()));
  } catch (const std::exception& other) {
    return QString::fromUtf8(other.what());
  } catch (...) {
    return QString();  // a thrown value that is no exception carries no text
  }
}

}  // namespace vantry
