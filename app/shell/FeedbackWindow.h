#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class UserDefaults;
}

namespace vantry::app {

// What the user wrote about a crash; a field left blank is the empty text.
struct FeedbackEntry {
  QString name;
  QString email;
  QString comments;
  bool operator==(const FeedbackEntry&) const = default;
};

// The prompt after a crash of the previous run: name, e-mail address and
// what happened. The name and address are remembered for the next time;
// the comment never is. Main thread.
class FeedbackWindow : public QDialog {
  Q_OBJECT

 public:
  static inline const QString kNameKey = QStringLiteral("FeedbackName");
  static inline const QString kEmailKey = QStringLiteral("FeedbackEmail");

  // A null title or message takes the general contact wording.
  FeedbackWindow(platform::UserDefaults& defaults, const QString& title, const QString& message,
                 QWidget* parent = nullptr);

  // A field's text without surrounding white space; none when nothing is left.
  std::optional<QString> enteredName() const;
  std::optional<QString> enteredEmail() const;
  std::optional<QString> enteredComment() const;
  // None when all three are blank.
  std::optional<FeedbackEntry> feedback() const;
  void storeNameAndEmail();

  QLineEdit* nameField() const { return m_name; }
  QLineEdit* emailField() const { return m_email; }
  QPlainTextEdit* commentField() const { return m_comment; }
  QPushButton* sendButton() const { return m_send; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Enabled while any field holds anything, white space included.
  void updateSendButton();

  platform::UserDefaults& m_defaults;
  QLineEdit* m_name;
  QLineEdit* m_email;
  QPlainTextEdit* m_comment;
  QPushButton* m_send;
};

}  // namespace vantry::app
