#pragma once

#include <QString>

namespace vantry {

// A GnuPG key as the signing-key list shows it.
struct GPGKeyInfo {
  QString name;
  QString id;
  bool operator==(const GPGKeyInfo&) const = default;
};

}  // namespace vantry
