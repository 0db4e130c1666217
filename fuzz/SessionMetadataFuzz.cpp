// The readers of a session folder's files: the input is written as each
// metadata file of one folder and read back the way the tool and the
// application read them, and read as the URL that callback data come from.
#include "handoff/DiffToolMetaData.h"
#include "handoff/HandoffError.h"
#include "handoff/HistoryMetaData.h"
#include "handoff/MergeToolCallbackData.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/MetadataFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir& sessionFolder() {
  static const QTemporaryDir folder;
  return folder;
}

void writeSessionFile(const QString& name, const QByteArray& bytes) {
  QFile file(sessionFolder().path() + QLatin1Char('/') + name);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// The throwing read (the documents') and the non-throwing one (the tool's
// and the links') must accept the same files.
template <class Metadata>
void readBothWays(const QUrl& folder) {
  const bool accepted = Metadata::tryLoad(folder).has_value();
  try {
    Metadata::load(folder);
    if (!accepted) std::abort();
  } catch (const vantry::HandoffError&) {
    if (accepted) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QUrl folder = QUrl::fromLocalFile(sessionFolder().path());
  writeSessionFile(QStringLiteral(".vantry-difftool"), bytes);
  writeSessionFile(QStringLiteral(".vantry-mergetool"), bytes);
  writeSessionFile(QStringLiteral(".vantry-history"), bytes);

  readBothWays<vantry::DiffToolMetaData>(folder);
  readBothWays<vantry::MergeToolMetaData>(folder);
  readBothWays<vantry::HistoryMetaData>(folder);
  // What the difftool document does with a record it has read.
  if (const auto record = vantry::DiffToolMetaData::tryLoad(folder)) {
    record->newOptions(std::nullopt);
    record->newOptions(record);
    vantry::MetadataFile::encode(record->toJson());
  }

  const QString text = QString::fromUtf8(bytes);
  vantry::MergeToolCallbackData::fromUrl(QUrl(text, QUrl::StrictMode));
  vantry::MergeToolCallbackData::fromUrl(QUrl(text, QUrl::TolerantMode));
  return 0;
}
