#include "platform/xpc/FrameSocket.h"

#include "platform/xpc/LargeBuffer.h"
#include "platform/xpc/Wire.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace xpc {

namespace {

// Frames this large are sent while they are encoded, and decoded while
// they arrive; below, the thread that does it costs more than it saves.
constexpr std::size_t kSentWhileEncoded = 8u * 1024u * 1024u;
constexpr std::size_t kDecodedWhileArriving = 8u * 1024u * 1024u;
// Frames from this large up to those are checked as this thread receives
// them, a step at a time, instead of after all of it is here: the check
// goes on while the peer still writes.
constexpr std::size_t kCheckedWhileReceived = 2u * 1024u * 1024u;

// What a message socket asks to hold in flight: a frame of a megabyte then
// goes out in one call instead of a few hundred kilobytes at a time, each
// waiting for the peer to read. The system caps it at its own maximum.
constexpr std::size_t kSocketBuffer = 4u * 1024u * 1024u;

// How far the pages of a large payload's buffer are taken ahead of its
// bytes, and in what steps.
constexpr std::size_t kPopulatedAhead = 16u * 1024u * 1024u;
constexpr std::size_t kPopulatedStep = 2u * 1024u * 1024u;
// The most one read of a large payload takes: a read copies for as long
// as the sender keeps up, often the whole payload, and the checking and
// the pages ahead wait for it to tell how far it has come.
constexpr std::size_t kArrivalStep = 1u * 1024u * 1024u;

}  // namespace

FrameSocket::FrameSocket(int descriptor) : m_descriptor(descriptor) {}

FrameSocket::~FrameSocket() {
  if (m_descriptor >= 0) ::close(m_descriptor);
}

bool FrameSocket::makePair(int pair[2]) {
  return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0;
}

void FrameSocket::enlargeBuffers(int descriptor) {
  const int size = int(kSocketBuffer);
  ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

bool FrameSocket::writeFrame(const QByteArray& frame) {
  const char* data = frame.constData();
  std::size_t left = static_cast<std::size_t>(frame.size());
  while (left > 0) {
    // MSG_NOSIGNAL: a vanished peer is an error result, not SIGPIPE.
    const ssize_t written = ::send(m_descriptor, data, left, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FrameSocket::writeFrame(const Wire::Frame& frame) {
  const auto vectors = [](const std::vector<std::string_view>& bytes) {
    std::vector<iovec> parts;
    parts.reserve(bytes.size());
    for (const std::string_view part : bytes) parts.push_back({const_cast<char*>(part.data()), part.size()});
    return parts;
  };
  if (frame.payloadLength < kSentWhileEncoded) {
    return Wire::writeFrame(frame, [&](const std::vector<std::string_view>& bytes) {
      std::vector<iovec> parts = vectors(bytes);
      return writeParts(parts);
    });
  }
  // A large frame is sent on a thread of its own, one part while the next
  // is encoded, or the two would take turns.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::vector<iovec>> next;
  bool sending = false;
  bool ended = false;
  bool failed = false;
  std::thread sender([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return next || ended; });
      if (!next) return;
      std::vector<iovec> parts = std::move(*next);
      next.reset();
      sending = true;
      lock.unlock();
      const bool written = writeParts(parts);
      lock.lock();
      sending = false;
      failed = !written;
      changed.notify_all();
      if (failed) return;
    }
  });
  const bool written = Wire::writeFrame(frame, [&](const std::vector<std::string_view>& bytes) {
    std::unique_lock lock(mutex);
    // The previous call's bytes are used up before this one returns.
    changed.wait(lock, [&] { return failed || (!next && !sending); });
    if (failed) return false;
    if (bytes.empty()) return true;
    next = vectors(bytes);
    changed.notify_all();
    return true;
  });
  {
    std::lock_guard lock(mutex);
    ended = true;
  }
  changed.notify_all();
  sender.join();
  return written;
}

bool FrameSocket::writeParts(std::vector<iovec>& parts) {
  std::size_t next = 0;
  while (next < parts.size()) {
    msghdr message{};
    message.msg_iov = parts.data() + next;
    message.msg_iovlen = std::min<std::size_t>(parts.size() - next, IOV_MAX);
    const ssize_t written = ::sendmsg(m_descriptor, &message, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (std::size_t left = static_cast<std::size_t>(written); left > 0;) {
      iovec& part = parts[next];
      const std::size_t taken = std::min(left, part.iov_len);
      part.iov_base = static_cast<char*>(part.iov_base) + taken;
      part.iov_len -= taken;
      left -= taken;
      if (part.iov_len == 0) ++next;
    }
  }
  return true;
}

bool FrameSocket::readExactly(char* out, std::size_t length) {
  while (length > 0) {
    const ssize_t got = ::recv(m_descriptor, out, length, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::size_t> FrameSocket::readLength(std::uint32_t limit) {
  char header[Wire::kHeaderLength];
  const ssize_t first = [&] {
    for (;;) {
      const ssize_t got = ::recv(m_descriptor, header, 1, 0);
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }();
  if (first <= 0) return std::nullopt;
  if (!readExactly(header + 1, Wire::kHeaderLength - 1))
    throw Wire::Error("stream ended inside a frame header");
  return Wire::payloadLength(header, limit);
}

QByteArray FrameSocket::payloadBuffer(std::size_t length) {
  // Sized once: a buffer grown in steps is moved as it grows, which breaks
  // up its huge pages. The buffer is left uninitialised, and memory comes
  // only with the pages that arriving bytes are written to, so a header
  // that claims a large length still costs only what really arrives.
  // Nothing is kept for the next frame: a large reply would otherwise stay
  // resident for as long as the connection waits, often the whole session.
  QByteArray payload;
  resizeFrameBuffer(payload, static_cast<qsizetype>(length));
  return payload;
}

std::optional<QByteArray> FrameSocket::readPayload() {
  const std::optional<std::size_t> length = readLength();
  if (!length) return std::nullopt;
  QByteArray payload = payloadBuffer(*length);
  if (!readExactly(payload.data(), *length)) throw Wire::Error("stream ended inside a frame");
  return payload;
}

std::optional<Object> FrameSocket::readObject() {
  const std::optional<std::size_t> length = readLength();
  if (!length) return std::nullopt;
  return readObjectOf(*length);
}

std::size_t FrameSocket::receiveSome(char* out, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::recv(m_descriptor, out, capacity, 0);
    if (got < 0 && errno == EINTR) continue;
    return got <= 0 ? 0 : static_cast<std::size_t>(got);
  }
}

Object FrameSocket::readObjectOf(std::size_t length) {
  QByteArray payload = payloadBuffer(length);
  char* const out = payload.data();
  if (length < kCheckedWhileReceived) {
    if (!readExactly(out, length)) throw Wire::Error("stream ended inside a frame");
    return Wire::decodePayload(payload);
  }
  if (length < kDecodedWhileArriving) {
    std::size_t have = 0;
    return Wire::decodeReceiving(std::as_const(payload), [&]() -> std::size_t {
      for (;;) {
        const ssize_t got = ::recv(m_descriptor, out + have, std::min(length - have, kArrivalStep), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return Wire::kEnded;
        have += static_cast<std::size_t>(got);
        return have;
      }
    });
  }
  // Checking a large payload only once all of it is here would add the
  // time of a pass over it to every transfer.
  Wire::Arrival arrival{0};
  auto decoded = std::async(std::launch::async, [&payload, &arrival] {
    return Wire::decodeArriving(std::as_const(payload), arrival);
  });
  // The system clears a fresh page when it is first written, which here
  // would fall inside the copy out of the socket; a thread of its own
  // takes the pages a little ahead of the bytes instead. Never more than
  // kPopulatedAhead past what has arrived, so that a claimed length still
  // costs only about what really comes.
  std::thread populating([out, length, &arrival] {
    std::size_t populated = 0;
    for (;;) {
      const std::size_t arrived = arrival.load(std::memory_order_acquire);
      if (arrived == Wire::kEnded || arrived >= length) return;
      // Caught up with, it goes on past the step being written, rather
      // than wait with the writer on the same pages.
      if (populated < arrived + kPopulatedStep) populated = arrived + kPopulatedStep;
      const std::size_t until = std::min(length, arrived + kPopulatedAhead);
      if (populated < until) {
        const std::size_t step = std::min(until - populated, kPopulatedStep);
        populateFrameBuffer(out + populated, step);
        populated += step;
      } else {
        arrival.wait(arrived, std::memory_order_acquire);
      }
    }
  });
  bool complete = true;
  for (std::size_t have = 0; have < length;) {
    const ssize_t got = ::recv(m_descriptor, out + have, std::min(length - have, kArrivalStep), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      complete = false;
      break;
    }
    have += static_cast<std::size_t>(got);
    arrival.store(have, std::memory_order_release);
    arrival.notify_all();
  }
  if (!complete) {
    arrival.store(Wire::kEnded, std::memory_order_release);
    arrival.notify_all();
  }
  populating.join();
  // The decoding's own error, a malformed payload, comes first.
  return decoded.get();
}

void FrameSocket::shutdown() { ::shutdown(m_descriptor, SHUT_RDWR); }

bool FrameSocket::sendDescriptor(int descriptor) {
  char byte = 'c';
  iovec io{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
  for (;;) {
    const ssize_t sent = ::sendmsg(m_descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    return sent == 1;
  }
}

std::optional<int> FrameSocket::receiveDescriptor() {
  for (;;) {
    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(m_descriptor, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
          header->cmsg_len == CMSG_LEN(sizeof(int))) {
        int descriptor = -1;
        std::memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
        return descriptor;
      }
    }
    // A byte without a descriptor carries nothing; wait for the next one.
  }
}

}  // namespace xpc
