#pragma once

#include <QByteArray>

#include <cstddef>

namespace xpc {

// Sizes a frame buffer, leaving new bytes uninitialised. A buffer of many
// megabytes is asked to be backed by huge pages: a fresh buffer of 100 MB
// otherwise takes some 25,000 page faults to fill, which cost more than
// copying its bytes through a socket. The advice only changes how memory
// arrives, never how much is used before bytes are written.
void resizeFrameBuffer(QByteArray& buffer, qsizetype size);

// Has the system give the pages of `length` bytes at `begin` (all within
// one frame buffer) their memory now, leaving any bytes already in them as they are, so that
// a writer that comes after finds them ready. May run beside a writer of
// the same bytes.
void populateFrameBuffer(char* begin, std::size_t length);

}  // namespace xpc
