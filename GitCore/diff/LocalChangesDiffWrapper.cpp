#include "GitCore/diff/LocalChangesDiffWrapper.h"

#include "GitCore/diff/CommitDiffDeltaCoding.h"
#include "Utilities/XPCDecoder.h"

namespace vantry {

namespace {
const QByteArray kRepositoryPathKey = QByteArrayLiteral("repositoryPath");
const QByteArray kStatusKey = QByteArrayLiteral("status");
const QByteArray kXPCObjectKey = QByteArrayLiteral("xpcObject");
}  // namespace

LocalChangesDiffWrapper::LocalChangesDiffWrapper(QString repositoryPath, DiffResolverStatus status,
                                                 const std::vector<Delta>& diff)
    : m_repositoryPath(std::move(repositoryPath)),
      m_status(status),
      m_xpcObject(CommitDiffDeltaCoding::encode(diff)) {}

std::vector<Delta> LocalChangesDiffWrapper::deltas() const {
  if (std::optional<std::vector<Delta>> read = CommitDiffDeltaCoding::decode(m_xpcObject))
    return *std::move(read);
  return XPCDecoder::decode<std::vector<Delta>>(m_xpcObject);
}

xpc::Object LocalChangesDiffWrapper::encode() const {
  xpc::Object object = xpc::Object::createDictionary();
  object.dictionarySetValue(kRepositoryPathKey, xpc::Object::createString(m_repositoryPath));
  object.dictionarySetValue(kStatusKey, xpc::Object::createString(rawValue(m_status)));
  object.dictionarySetValue(kXPCObjectKey, m_xpcObject);
  return object;
}

std::optional<LocalChangesDiffWrapper> LocalChangesDiffWrapper::decode(const xpc::Object& object) {
  if (!object.isDictionary()) return std::nullopt;
  std::optional<QString> repositoryPath = object.dictionaryString(kRepositoryPathKey);
  const std::optional<QString> statusText = object.dictionaryString(kStatusKey);
  std::optional<xpc::Object> deltas = object.dictionaryValue(kXPCObjectKey);
  if (!repositoryPath || !statusText || !deltas || !deltas->isArray()) return std::nullopt;
  const std::optional<DiffResolverStatus> status = diffResolverStatusFromRawValue(*statusText);
  if (!status) return std::nullopt;
  return LocalChangesDiffWrapper(std::move(*repositoryPath), *status, std::move(*deltas));
}

}  // namespace vantry
