#include "GitKit/search/IndexState.h"

#include "Utilities/Logging.h"
#include "platform/FileWriter.h"

#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace vantry {

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

const char* const kVersionKey = "version";
const char* const kYoungestKey = "youngestCommit";
const char* const kOldestKey = "oldestCommit";
const char* const kExhaustedKey = "isExhausted";

PlistPtr parse(const QByteArray& bytes) {
  plist_t root = nullptr;
  const auto length = static_cast<uint32_t>(bytes.size());
  if (plist_is_binary(bytes.constData(), length)) {
    plist_from_bin(bytes.constData(), length, &root);
  } else {
    plist_from_xml(bytes.constData(), length, &root);
  }
  return PlistPtr(root);
}

// Absent key: an empty id. Present: it must be a 40-digit id, else none.
std::optional<std::optional<OID>> readCommit(plist_t dictionary, const char* key) {
  plist_t node = plist_dict_get_item(dictionary, key);
  if (!node) return std::optional<OID>();
  if (plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* text = nullptr;
  plist_get_string_val(node, &text);
  const QString value = QString::fromUtf8(text ? text : "");
  std::free(text);
  std::optional<OID> oid = OID::fromUnsafeRawValue(value);
  if (!oid) return std::nullopt;
  return oid;
}

std::optional<IndexState> decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  const PlistPtr root = parse(bytes);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  plist_t version = plist_dict_get_item(root.get(), kVersionKey);
  plist_t exhausted = plist_dict_get_item(root.get(), kExhaustedKey);
  if (!version || plist_get_node_type(version) != PLIST_UINT) return std::nullopt;
  if (!exhausted || plist_get_node_type(exhausted) != PLIST_BOOLEAN) return std::nullopt;
  const auto youngest = readCommit(root.get(), kYoungestKey);
  const auto oldest = readCommit(root.get(), kOldestKey);
  if (!youngest || !oldest) return std::nullopt;
  uint64_t versionValue = 0;
  plist_get_uint_val(version, &versionValue);
  uint8_t exhaustedValue = 0;
  plist_get_bool_val(exhausted, &exhaustedValue);
  IndexState state;
  // libplist reads a negative integer as its unsigned image, which is no
  // valid version either.
  state.version = versionValue > uint64_t(INT64_MAX) ? -1 : std::int64_t(versionValue);
  state.youngestCommit = *youngest;
  state.oldestCommit = *oldest;
  state.isExhausted = exhaustedValue != 0;
  return state;
}

QByteArray encode(const IndexState& state) {
  PlistPtr root(plist_new_dict());
  plist_dict_set_item(root.get(), kVersionKey, plist_new_uint(uint64_t(state.version)));
  if (state.youngestCommit)
    plist_dict_set_item(root.get(), kYoungestKey,
                        plist_new_string(state.youngestCommit->rawValue().toUtf8().constData()));
  if (state.oldestCommit)
    plist_dict_set_item(root.get(), kOldestKey,
                        plist_new_string(state.oldestCommit->rawValue().toUtf8().constData()));
  plist_dict_set_item(root.get(), kExhaustedKey, plist_new_bool(state.isExhausted ? 1 : 0));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  if (!bytes) throw std::runtime_error("the index state could not be encoded");
  QByteArray data(bytes, qsizetype(length));
  std::free(bytes);
  return data;
}

}  // namespace

IndexState loadIndexState(const std::optional<QString>& path) {
  if (!path) return {};
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const std::optional<IndexState> state = decode(file.readAll());
  if (!state || state->version != IndexState::kCurrentVersion) return {};
  return *state;
}

void writeIndexState(const IndexState& state, const std::optional<QString>& path) {
  if (!path) {
    logError(nullptr, "unable to write to nil index state url");
    throw IndexError();
  }
  try {
    platform::FileWriter::write(*path, encode(state));
  } catch (const platform::FileWriteError& error) {
    logError(nullptr, "Failed to write indexer state: %{public}@", error.message());
    throw;
  } catch (const std::runtime_error& error) {
    logError(nullptr, "Failed to write indexer state: %{public}@", error.what());
    throw;
  }
}

}  // namespace vantry
