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

  const QString& message() const { return m_message; }
  const QString& reason() const { return m_reason; }

 private:
  QString m_message;
  QString m_reason;
};

}  // namespace platform::ui
