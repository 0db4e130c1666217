#include "Keel2Core/merge/MergeSideFiles.h"

#include <QCryptographicHash>

namespace vantry {

void MergeSideFile::setText(QString text) { m_textDigest = digestOf(text.remove(QChar(0xFEFF))); }

bool MergeSideFile::holdsText(QStringView text) const { return digestOf(text) == m_textDigest; }

void MergeSideFile::setCheckedOut(std::optional<QByteArray> bytes) {
  // The fastest level: source text still takes about a fifth of its size,
  // and a large side is compressed in milliseconds while the merge loads.
  m_checkedOut = bytes ? std::optional(qCompress(*bytes, 1)) : std::nullopt;
}

std::optional<QByteArray> MergeSideFile::checkedOut() const {
  if (!m_checkedOut) return std::nullopt;
  return qUncompress(*m_checkedOut);
}

QByteArray MergeSideFile::digestOf(QStringView text) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(
      QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))));
  // The length goes in too, so that a digest never stands for texts of two lengths.
  const qint64 length = text.size();
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof(length)));
  return hash.result();
}

}  // namespace vantry
