#pragma once

#include <QByteArray>

namespace xpc {

// Sizes a frame buffer, leaving new bytes uninitialised. A buffer of many
// megabytes is asked to be backed by huge pages: a fresh buffer of 100 MB
// otherwise takes some 25,000 page faults to fill, which cost more than
// copying its bytes through a socket. The advice only changes how memory
// arrives, never how much is used before bytes are written.
void resizeFrameBuffer(QByteArray& buffer, qsizetype size);

}  // namespace xpc
