#include "platform/ui/dialogs/AlertPresenter.h"

#include "platform/ui/Localized.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {

namespace {

class MessageBoxPresenter final : public AlertPresenter {
 public:
  void present(const Alert& alert, QWidget* window, Response done) override {
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(iconOf(alert.style));
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    if (!alert.detailedText.isEmpty()) box->setDetailedText(alert.detailedText);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{L("alert.ok", "OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    for (const QString& title : titles) buttons.append(box->addButton(title, QMessageBox::AcceptRole));
    box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, done](QAbstractButton* clicked) {
      if (done) done(std::max<int>(0, int(buttons.indexOf(clicked))));
    });
    if (window) {
      box->setWindowModality(Qt::WindowModal);
      box->open();
    } else {
      box->exec();
    }
  }

 private:
  static QMessageBox::Icon iconOf(Alert::Style style) {
    switch (style) {
      case Alert::Style::informational:
        return QMessageBox::Information;
      case Alert::Style::warning:
        return QMessageBox::Warning;
      case Alert::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
  }
};

AlertPresenter* g_presenter = nullptr;

}  // namespace

AlertPresenter& AlertPresenter::current() {
  static MessageBoxPresenter messageBoxes;
  return g_presenter ? *g_presenter : messageBoxes;
}

void AlertPresenter::setCurrent(AlertPresenter* presenter) { g_presenter = presenter; }

}  // namespace platform::ui
