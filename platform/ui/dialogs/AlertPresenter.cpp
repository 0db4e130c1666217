#include "platform/ui/dialogs/AlertPresenter.h"

#include "platform/ui/Localized.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace platform::ui {

namespace {

class MessageBoxPresenter final : public AlertPresenter {
 public:
  void present(const Alert& alert, QWidget* window, Response done) override {
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(iconOf(alert));
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    if (alert.detailedText) addOutputArea(*box, *alert.detailedText, alert.detailedTextFont);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{L("alert.ok", "OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    for (const QString& title : titles) buttons.append(box->addButton(title, QMessageBox::AcceptRole));
    box->setDefaultButton(static_cast<QPushButton*>(
        buttons[std::clamp<qsizetype>(alert.defaultButton, 0, buttons.size() - 1)]));
    // Every button has the same role, so the box cannot tell which one
    // Escape means: the one titled Cancel.
    if (const qsizetype cancel = cancelButtonIndex(titles); cancel >= 0)
      box->setEscapeButton(buttons[cancel]);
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
  static qsizetype cancelButtonIndex(const QStringList& titles) {
    const QString cancel = L("common.cancel", "Cancel");
    for (qsizetype index = titles.size() - 1; index >= 0; --index) {
      const QString title = QString(titles[index]).remove(QLatin1Char('&'));
      if (title.compare(cancel, Qt::CaseInsensitive) == 0 ||
          title.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
        return index;
    }
    return -1;
  }

  // Under the texts, across the box; the box's own details area hides its
  // text behind a button and has no font of its own.
  static void addOutputArea(QMessageBox& box, const QString& text, const std::optional<QFont>& font) {
    auto* area = new QPlainTextEdit(text);
    area->setObjectName(QStringLiteral("AlertOutput"));
    area->setReadOnly(true);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    area->setMinimumSize(420, 120);
    if (font) area->setFont(*font);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addWidget(area, grid->rowCount(), 0, 1, grid->columnCount());
  }

  // An informational alert that offers a choice asks a question, and the
  // desktop shows a question with its own icon.
  static QMessageBox::Icon iconOf(const Alert& alert) {
    switch (alert.style) {
      case Alert::Style::informational:
        return alert.buttons.size() > 1 ? QMessageBox::Question : QMessageBox::Information;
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

AlertPresenter* AlertPresenter::installed() { return g_presenter; }

}  // namespace platform::ui
