/*
 * Declares the status block for a renamed file, which owns copies of both paths and so needs no
 * delta to stay alive while its text is made.
 */
#pragma once

#include "GitKit/difftext/SimpleDiffStatusBlock.h"

#include <QString>

namespace vantry {

// "renamed: a → b".
class RenamedBlock : public SimpleDiffStatusBlock {
 public:
  RenamedBlock(QString sourcePath, QString destinationPath);

  const QString& sourcePath() const { return m_sourcePath; }
  const QString& destinationPath() const { return m_destinationPath; }

  std::optional<platform::AttributedString> statusText() const override;

 private:
  QString m_sourcePath;
  QString m_destinationPath;
};

}  // namespace vantry
