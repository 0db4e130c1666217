#include "Keel2Core/merge/MergeSideFiles.h"

#include <QCryptographicHash>

namespace vantry {

void MergeSideFile::setText(QString text) { m_textDigest = digestOf(text.remove(QChar(0xFEFF))); }

bool MergeSideFile::holdsText(QStringView text) const { return digestOf(text) == m_textDigest; }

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
