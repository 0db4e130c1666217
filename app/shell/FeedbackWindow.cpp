/*
 * Builds a modal form for a name, an e-mail address and a comment, and hands back what was typed.
 * Showing it fills in the remembered name and address from the user defaults. Accepting it only
 * closes it: feedback() and storeNameAndEmail() are separate calls that read the fields as they
 * stand. The Send button follows the raw text, whereas the results are trimmed.
 */
#include "app/shell/FeedbackWindow.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantry::app {

using platform::ui::L;

namespace {

// " crash " gives "crash" and "   " gives none, so a value returned here is never an empty string.
std::optional<QString> trimmed(const QString& text) {
  const QString kept = text.trimmed();
  if (kept.isEmpty()) return std::nullopt;
  return kept;
}

}  // namespace

// Keeps a reference to `defaults`, which must outlive the dialog, as every show reads it again.
FeedbackWindow::FeedbackWindow(platform::UserDefaults& defaults, const QString& title, const QString& message,
                               QWidget* parent)
    : QDialog(parent),
      m_defaults(defaults),
      m_name(new QLineEdit(this)),
      m_email(new QLineEdit(this)),
      m_comment(new QPlainTextEdit(this)),
      m_send(nullptr) {
  // Only a null title takes the default; an empty one that is not null is kept.
  setWindowTitle(title.isNull() ? L("feedback.title", "Contact Developer") : title);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // Reads the title back, so it has to come after setWindowTitle().
  auto* heading = new QLabel(windowTitle(), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  auto* text = new QLabel(
      message.isNull() ? L("feedback.message", "Thanks for improving Vantry with your feedback :)") : message,
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* form = new QFormLayout;
  form->addRow(L("feedback.name", "Name:"), m_name);
  form->addRow(L("feedback.email", "E-mail:"), m_email);
  form->addRow(L("feedback.comment", "What happened:"), m_comment);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  m_send = buttons->addButton(L("feedback.send", "Send"), QDialogButtonBox::AcceptRole);
  buttons->addButton(L("common.cancel", "Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_name, &QLineEdit::textChanged, this, &FeedbackWindow::updateSendButton);
  connect(m_email, &QLineEdit::textChanged, this, &FeedbackWindow::updateSendButton);
  connect(m_comment, &QPlainTextEdit::textChanged, this, &FeedbackWindow::updateSendButton);
  // No text has changed yet, so no signal has set the button; this call starts it disabled.
  updateSendButton();
}

std::optional<QString> FeedbackWindow::enteredName() const { return trimmed(m_name->text()); }

std::optional<QString> FeedbackWindow::enteredEmail() const { return trimmed(m_email->text()); }

std::optional<QString> FeedbackWindow::enteredComment() const { return trimmed(m_comment->toPlainText()); }

// With nothing but " froze " as the comment, the entry is {"", "", "froze"}.
std::optional<FeedbackEntry> FeedbackWindow::feedback() const {
  const std::optional<QString> name = enteredName();
  const std::optional<QString> email = enteredEmail();
  const std::optional<QString> comment = enteredComment();
  if (!name && !email && !comment) return std::nullopt;
  return FeedbackEntry{name.value_or(QString()), email.value_or(QString()), comment.value_or(QString())};
}

void FeedbackWindow::storeNameAndEmail() {
  // A field left blank forgets nothing that was remembered.
  if (const std::optional<QString> name = enteredName()) m_defaults.setValue(kNameKey, *name);
  if (const std::optional<QString> email = enteredEmail()) m_defaults.setValue(kEmailKey, *email);
}

// Stored values overwrite what stands in their fields at each show. The focus goes past the last
// field filled in: to the address with only a name stored, to the comment once an address is
// stored, even without a name, and to the name with neither.
void FeedbackWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QWidget* focus = m_name;
  if (const std::optional<QString> name = m_defaults.stringValue(kNameKey)) {
    m_name->setText(*name);
    focus = m_email;
  }
  if (const std::optional<QString> email = m_defaults.stringValue(kEmailKey)) {
    m_email->setText(*email);
    focus = m_comment;
  }
  focus->setFocus();
  updateSendButton();
}

void FeedbackWindow::updateSendButton() {
  // Null until the constructor has added the button.
  if (!m_send) return;
  // Tests the untrimmed text: a single space enables Send although feedback() then returns none.
  m_send->setEnabled(!m_name->text().isEmpty() || !m_email->text().isEmpty() ||
                     !m_comment->toPlainText().isEmpty());
}

}  // namespace vantry::app
