#pragma once

#include "GitKit/difftext/SimpleDiffStatusBlock.h"

#include <QString>

#include <utility>

namespace vantry {

// "unreadable", followed by why when it is known: the row a file whose
// patch could not be made shows in place of its hunks.
class UnreadableBlock : public SimpleDiffStatusBlock {
 public:
  explicit UnreadableBlock(QString reason = QString()) : m_reason(std::move(reason)) {}
  const QString& reason() const { return m_reason; }
  std::optional<platform::AttributedString> statusText() const override;

 private:
  QString m_reason;
};

}  // namespace vantry
