#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The file URL of a local path, always without a host. QUrl::fromLocalFile
// reads a leading "//" as a host name ("//srv/repo" becomes host "srv",
// path "/repo"), so a path from a link or a metadata file could name another
// folder; here the whole text is the URL's path. Relative paths give a
// relative file URL, an empty path an empty URL, as fromLocalFile does.
QUrl fileUrl(const QString& path);

}  // namespace platform
