/*
 * Builds a failure value from a caught exception and carries it between processes or into stored
 * deltas. The three factories sort an exception into a kind and take its words as the reason; both
 * encoders write that kind as text, along with the object, path and reason. Both decoders go back
 * through the constructor, which makes the log text anew, so that text is never sent.
 */
#include "GitCore/diff/DiffFailure.h"

#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/LibGitError.h"

#include <git2.h>

#include <array>
#include <utility>

namespace vantry {

namespace {

// The Encoder and Decoder forms spell these same keys as literals, so a changed key has to change
// there too.
const QByteArray kKindKey = QByteArrayLiteral("kind");
const QByteArray kObjectKey = QByteArrayLiteral("object");
const QByteArray kPathKey = QByteArrayLiteral("path");
const QByteArray kReasonKey = QByteArrayLiteral("reason");

// Both directions of the name lookup read this table. A kind without a row is written as "other"
// and so loses its identity on the way.
constexpr std::array<std::pair<DiffFailure::Kind, const char*>, 9> kKindNames{{
    {DiffFailure::Kind::damagedTree, "damagedTree"},
    {DiffFailure::Kind::missingTree, "missingTree"},
    {DiffFailure::Kind::damagedBlob, "damagedBlob"},
    {DiffFailure::Kind::missingBlob, "missingBlob"},
    {DiffFailure::Kind::damagedIndex, "damagedIndex"},
    {DiffFailure::Kind::splitIndex, "splitIndex"},
    {DiffFailure::Kind::sparseIndex, "sparseIndex"},
    {DiffFailure::Kind::serviceEnded, "serviceEnded"},
    {DiffFailure::Kind::other, "other"},
}};

// Prefers libgit2's own message; an absent or empty one falls back to what().
QString reasonOf(const std::exception& error) {
  if (const auto* libgit = dynamic_cast<const LibGitError*>(&error)) {
    if (libgit->message() && !libgit->message()->isEmpty()) return *libgit->message();
  }
  return QString::fromUtf8(error.what());
}

// libgit2 answers GIT_ENOTFOUND for an object of another type too, which
// is there but damaged: only its "not found" is a missing object.
bool isNotFound(const std::exception& error) {
  // Any other exception type gives a null pointer here and so answers false, which the callers
  // turn into a damaged kind. GIT_ENOTFOUND with "Object not found" is missing; the same code with
  // no message is damaged.
  const auto* libgit = dynamic_cast<const LibGitError*>(&error);
  return libgit && libgit->code() == std::int64_t(GIT_ENOTFOUND) &&
         libgit->message().value_or(QString()).contains(QLatin1String("not found"), Qt::CaseInsensitive);
}

}  // namespace

// description() reads the four members before it, so m_what must stay declared last in the class:
// members are initialized in declaration order.
DiffFailure::DiffFailure(Kind kind, QString object, QString path, QString reason)
    : m_kind(kind),
      m_object(std::move(object)),
      m_path(std::move(path)),
      m_reason(std::move(reason)),
      m_what(description().toStdString()) {}

DiffFailure DiffFailure::ofTree(const QString& treeID, const std::exception& error) {
  // A failure already sorted deeper down keeps its kind and object, and `treeID` is ignored.
  // Without this it would be wrapped again as damagedTree, since it is no LibGitError.
  if (const auto* failure = dynamic_cast<const DiffFailure*>(&error)) return *failure;
  return DiffFailure(isNotFound(error) ? Kind::missingTree : Kind::damagedTree, treeID, QString(),
                     reasonOf(error));
}

DiffFailure DiffFailure::ofBlob(const QString& path, const QString& blob, const std::exception& error) {
  if (const auto* failure = dynamic_cast<const DiffFailure*>(&error)) return *failure;
  // The constructor takes the object before the path, the reverse of this function's parameters;
  // both are QString, so the compiler would not notice a swap.
  return DiffFailure(isNotFound(error) ? Kind::missingBlob : Kind::damagedBlob, blob, path, reasonOf(error));
}

DiffFailure DiffFailure::of(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const DiffFailure*>(&error)) return *failure;
  if (const auto* form = dynamic_cast<const IndexFormError*>(&error)) {
    // Every form but split is reported as sparse.
    return DiffFailure(form->form() == IndexFormError::Form::split ? Kind::splitIndex : Kind::sparseIndex,
                       QString(), QString(), reasonOf(error));
  }
  return DiffFailure(Kind::other, QString(), QString(), reasonOf(error));
}

// Empty parts are left out: missingBlob, "ab12", "src/a.c" and "not found" give "missingBlob ab12
// (src/a.c): not found", while a failure with only a reason gives "other: " and the reason.
QString DiffFailure::description() const {
  QString text = rawValue(m_kind);
  if (!m_object.isEmpty()) text += QLatin1Char(' ') + m_object;
  if (!m_path.isEmpty()) text += QStringLiteral(" (") + m_path + QLatin1Char(')');
  return text + QStringLiteral(": ") + m_reason;
}

xpc::Object DiffFailure::encode() const {
  xpc::Object object = xpc::Object::createDictionary();
  object.dictionarySetValue(kKindKey, xpc::Object::createString(rawValue(m_kind)));
  object.dictionarySetValue(kObjectKey, xpc::Object::createString(m_object));
  object.dictionarySetValue(kPathKey, xpc::Object::createString(m_path));
  object.dictionarySetValue(kReasonKey, xpc::Object::createString(m_reason));
  return object;
}

std::optional<DiffFailure> DiffFailure::decode(const xpc::Object& object) {
  if (!object.isDictionary()) return std::nullopt;
  const std::optional<QString> kindText = object.dictionaryString(kKindKey);
  // Only the kind is required: an absent object, path or reason reads as an empty string.
  const std::optional<Kind> kind = kindText ? diffFailureKindFromRawValue(*kindText) : std::nullopt;
  if (!kind) return std::nullopt;
  return DiffFailure(*kind, object.dictionaryString(kObjectKey).value_or(QString()),
                     object.dictionaryString(kPathKey).value_or(QString()),
                     object.dictionaryString(kReasonKey).value_or(QString()));
}

void DiffFailure::encode(Encoder& encoder) const {
  const std::unique_ptr<KeyedEncodingContainer> container = encoder.container();
  container->encode(rawValue(m_kind), "kind");
  container->encode(m_object, "object");
  container->encode(m_path, "path");
  container->encode(m_reason, "reason");
}

DiffFailure DiffFailure::decode(Decoder& decoder) {
  const std::unique_ptr<KeyedDecodingContainer> container = decoder.container();
  const QString kind = container->decode<QString>("kind");
  QString object = container->decode<QString>("object");
  QString path = container->decode<QString>("path");
  QString reason = container->decode<QString>("reason");
  return DiffFailure(diffFailureKindFromRawValue(kind).value_or(Kind::other), std::move(object),
                     std::move(path), std::move(reason));
}

QString rawValue(DiffFailure::Kind kind) {
  for (const auto& [known, name] : kKindNames) {
    if (known == kind) return QString::fromLatin1(name);
  }
  return QStringLiteral("other");
}

// The match is exact and case-sensitive: "missingBlob" is found, "MissingBlob" is not. Each
// decoder decides for itself what no match means.
std::optional<DiffFailure::Kind> diffFailureKindFromRawValue(const QString& text) {
  for (const auto& [kind, name] : kKindNames) {
    if (text == QLatin1String(name)) return kind;
  }
  return std::nullopt;
}

}  // namespace vantry
