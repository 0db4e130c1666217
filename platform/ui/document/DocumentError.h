#pragma once

#include <QString>

#include <stdexcept>

namespace platform::ui {

// A failure to read, write or open a document, worded for the user: the
// message says what failed, the reason why.
class DocumentError : public std::runtime_error {
 public:
  DocumentError(QString message, QString reason)
      : std::runtime_error(message.toStdString()),
        m_message(std::move(message)),
        m_reason(std::move(reason)) {}

  // The user chose not to go on: callers learn that the open failed, but
  // nobody tells the user what they just did.
  static DocumentError cancelled(QString message) {
    DocumentError error(std::move(message), QString());
    error.m_isCancellation = true;
    return error;
  }

  const QString& message() const { return m_message; }
  const QString& reason() const { return m_reason; }
  bool isCancellation() const { return m_isCancellation; }

 private:
  QString m_message;
  QString m_reason;
  bool m_isCancellation = false;
};

}  // namespace platform::ui
