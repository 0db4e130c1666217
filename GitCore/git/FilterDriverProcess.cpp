/*
 * Speaks the pkt-line protocol with one driver process kept running across files. The constructor
 * exchanges greetings and capabilities, and each filter() call then sends a command, path and
 * content and reads back a status list, the content and a second status list. Both sides must stay
 * in step packet by packet, since whatever is left unread would be taken for the answer to the
 * next file. Any departure from the expected order therefore throws Broken.
 */
#include "GitCore/git/FilterDriverProcess.h"

namespace vantry {

namespace {

// pkt-line sizes: a packet is at most 65520 bytes with its 4 bytes of
// length in hexadecimal; "0000" is a flush.
constexpr qsizetype kPacketHeader = 4;
constexpr qsizetype kPacketDataMaximum = 65520 - kPacketHeader;

// The length counts its own 4 digits: the 18 bytes of "git-filter-client\n" make 22, written
// "0016".
QByteArray header(qsizetype payloadSize) {
  return QByteArray::number(payloadSize + kPacketHeader, 16).rightJustified(kPacketHeader, '0');
}

}  // namespace

// If the handshake throws, m_child is already built, so its destructor ends and reaps the driver.
FilterDriverProcess::FilterDriverProcess(const QByteArray& command, const QByteArray& directory,
                                         Deadline deadline)
    : m_child(command, directory) {
  writePacket("git-filter-client\n", deadline);
  writePacket("version=2\n", deadline);
  writeFlush(deadline);
  if (readLine(deadline) != "git-filter-server") throw Broken("the driver did not greet as a filter server");
  if (readLine(deadline) != "version=2") throw Broken("the driver does not speak version 2 of the protocol");
  QByteArray payload;
  // The greeting is exactly two lines and a flush; one more packet here breaks the handshake.
  if (readPacket(payload, deadline)) throw Broken("the driver's greeting did not end");

  writePacket("capability=clean\n", deadline);
  writePacket("capability=smudge\n", deadline);
  writeFlush(deadline);
  while (readPacket(payload, deadline)) {
    if (payload.endsWith('\n')) payload.chop(1);
    if (!payload.startsWith("capability=")) continue;
    // 11 is the length of "capability=".
    const QByteArray name = payload.mid(11);
    if (name == "clean") {
      m_capabilities |= int(Capability::clean);
    } else if (name == "smudge") {
      m_capabilities |= int(Capability::smudge);
    } else {
      throw Broken("the driver asked for the capability " + name.toStdString() + ", which was not offered");
    }
  }
}

// Does not look at supports() itself, so the caller asks first. Answers that arrive while the
// input is still being sent wait in the child's buffer and are read afterwards.
FilterDriverProcess::Result FilterDriverProcess::filter(Capability capability, const QByteArray& path,
                                                        const QByteArray& input, Deadline deadline) {
  // "pathname=" and the newline take 10 bytes of the packet, which leaves 65506 for the path.
  // Checked before anything is sent.
  if (path.size() > kPacketDataMaximum - 10) throw Broken("the path is too long for the driver");
  m_child.forgetErrorOutput();
  writePacket(capability == Capability::clean ? "command=clean\n" : "command=smudge\n", deadline);
  writePacket("pathname=" + path + '\n', deadline);
  writeFlush(deadline);
  // An input of 100000 bytes goes out as packets of 65516 and 34484; an empty one sends no packet,
  // only the flush. fromRawData copies nothing, which holds because the write finishes before the
  // input can go away.
  for (qsizetype at = 0; at < input.size(); at += kPacketDataMaximum)
    writePacket(
        QByteArray::fromRawData(input.constData() + at, std::min(kPacketDataMaximum, input.size() - at)),
        deadline);
  writeFlush(deadline);

  Result result;
  // Starts from error, so a list without any status fails the file. Unless it is success, no
  // content follows and the answer ends here.
  result.status = readStatus(Status::error, deadline);
  if (result.status == Status::abort) m_capabilities &= ~int(capability);
  if (result.status != Status::success) return result;
  QByteArray payload;
  while (readPacket(payload, deadline)) result.output += payload;
  // The list after the content may be empty: the first status holds.
  result.status = readStatus(result.status, deadline);
  // A driver may report failure after sending content; what was gathered is dropped so that no
  // partial output is handed on.
  if (result.status != Status::success) result.output.clear();
  if (result.status == Status::abort) m_capabilities &= ~int(capability);
  return result;
}

// Errors while waiting, a passed deadline included, lead to the kill and go no further. A killed
// driver is reaped later by m_child's destructor.
void FilterDriverProcess::close(Deadline deadline) {
  m_child.closeInput();
  try {
    m_child.wait(deadline);
  } catch (const std::exception&) {
    m_child.kill();
  }
}

void FilterDriverProcess::writePacket(const QByteArray& payload, Deadline deadline) {
  const QByteArray length = header(payload.size());
  if (!m_child.write(length.constData(), size_t(length.size()), deadline) ||
      !m_child.write(payload.constData(), size_t(payload.size()), deadline))
    throw Broken("the driver stopped reading");
}

void FilterDriverProcess::writeFlush(Deadline deadline) {
  if (!m_child.write("0000", 4, deadline)) throw Broken("the driver stopped reading");
}

// Removes a packet from the buffer only once it is whole. "0016" waits for 22 bytes and yields 18;
// "0004" is an empty packet and still true, unlike the flush "0000". Lengths 1 to 3 and negative
// ones cannot hold their own header and are refused.
bool FilterDriverProcess::readPacket(QByteArray& payload, Deadline deadline) {
  if (!m_child.fill(kPacketHeader, deadline)) throw Broken("the driver ended");
  QByteArray& output = m_child.output();
  bool valid = false;
  const qsizetype length = output.left(kPacketHeader).toLongLong(&valid, 16);
  if (!valid || (length != 0 && length < kPacketHeader))
    throw Broken("the driver's answer is not in pkt-line form");
  if (length == 0) {
    output.remove(0, kPacketHeader);
    return false;
  }
  if (!m_child.fill(length, deadline)) throw Broken("the driver ended");
  payload = output.mid(kPacketHeader, length - kPacketHeader);
  output.remove(0, length);
  return true;
}

// A flush gives an empty line, which matches neither greeting and so fails the handshake.
QByteArray FilterDriverProcess::readLine(Deadline deadline) {
  QByteArray payload;
  if (!readPacket(payload, deadline)) return QByteArray();
  if (payload.endsWith('\n')) payload.chop(1);
  return payload;
}

// Lines with other keys are skipped, and a later status replaces an earlier one.
FilterDriverProcess::Status FilterDriverProcess::readStatus(Status current, Deadline deadline) {
  QByteArray payload;
  while (readPacket(payload, deadline)) {
    if (payload.endsWith('\n')) payload.chop(1);
    if (!payload.startsWith("status=")) continue;
    const QByteArray value = payload.mid(7);
    if (value == "success") {
      current = Status::success;
    } else if (value == "error") {
      current = Status::error;
    } else if (value == "abort") {
      current = Status::abort;
    } else {
      throw Broken("the driver answered with the status " + value.toStdString());
    }
  }
  return current;
}

}  // namespace vantry
