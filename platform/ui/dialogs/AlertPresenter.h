#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

struct Alert {
  enum class Style { informational, warning, critical };
  Style style = Style::warning;
  QString messageText;
  QString informativeText;
  // None means a single "OK".
  QStringList buttons;
  // The index of the button Return chooses.
  int defaultButton = 0;
  // Long output (a command's), shown in a scrolling area of its own, in
  // `detailedTextFont` when given; an empty output still gets its area.
  std::optional<QString> detailedText;
  std::optional<QFont> detailedTextFont;
};

// Shows alerts. The process uses message boxes; tests install a presenter
// that answers from a script.
class AlertPresenter {
 public:
  // The index of the button chosen in `Alert::buttons` (0 for the lone OK).
  using Response = std::function<void(int button)>;

  virtual ~AlertPresenter() = default;

  // With a window, the alert is a sheet: modal for that window only, and
  // `done` runs after the call returned. Without one it is modal for the
  // application.
  virtual void present(const Alert& alert, QWidget* window, Response done) = 0;

  static AlertPresenter& current();
  // Not owned; null brings back the message boxes.
  static void setCurrent(AlertPresenter* presenter);
  // The presenter set, or null while the message boxes show.
  static AlertPresenter* installed();
};

}  // namespace platform::ui
