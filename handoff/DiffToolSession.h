#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantry {

// What identifies a git difftool session: every tool run of one git difftool
// command has the same git process, repository and revisions, and so
// computes the same session folder.
class DiffToolSession {
 public:
  virtual ~DiffToolSession() = default;

  virtual const QString& repo() const = 0;
  virtual std::optional<int32_t> pid() const = 0;
  virtual const std::optional<QString>& revspecA() const = 0;
  virtual const std::optional<QString>& revspecB() const = 0;

  // Unsigned decimal 64-bit FNV-1a hash of the rendered session values.
  QString sessionKey() const;
  // The private folder + "/" + `sessionKey()`.
  QString sessionFolderPath() const;
  // `sessionFolderPath()` + "/.vantry-difftool".
  QString metadataFilePath() const;

  // The text that is hashed, e.g. Optional(4242):Optional("/r"):Optional("main"):nil
  static QString renderSessionValues(std::optional<int32_t> pid, const QString& repo,
                                     const std::optional<QString>& revspecA,
                                     const std::optional<QString>& revspecB);
  static uint64_t fnv1a64(const QByteArray& bytes);
};

}  // namespace vantry
