#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantry {

enum class HexEncodingOptions : int {
  none = 0,
  upperCase = 1,
};

// Two digits a byte, high nibble first; lower case unless asked otherwise.
QString hexEncodedString(QByteArrayView bytes, HexEncodingOptions options = HexEncodingOptions::none);

// The folder that holds every repository's commit index,
// <caches>/com.quendar.vantry/commit-index, created when missing. None when
// the user has no absolute caches folder or it cannot be created: the index
// is then never made (rather than written relative to the current directory).
std::optional<QString> searchIndexRootDirectory();

// The index folder of one repository: the root joined with the SHA-1 of the
// repository URL's path text. Creates nothing; none without a URL or root.
std::optional<QString> indexFolder(const QUrl& repositoryURL);

}  // namespace vantry
