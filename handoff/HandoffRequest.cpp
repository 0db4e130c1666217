/*
 * Turns requests and replies into single JSON lines and back, for both ends of the hand-off
 * socket. Each encode() leaves out fields at their default, and each decode() restores that
 * default for a missing key, so the two must change together. Requests are checked strictly,
 * replies more loosely.
 */
#include "handoff/HandoffRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantry {

namespace {
// Accepts a JSON object and nothing else: an array, a bare value or a syntax error gives an absent
// result. Trimming takes off the line end.
std::optional<QJsonObject> parseLine(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

// Compact JSON has no raw line breaks, as those inside strings are escaped, so the appended one is
// the sole end mark for the reader.
QByteArray toLine(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
}  // namespace

QByteArray HandoffRequest::encode() const {
  QJsonObject object{{QStringLiteral("documents"), QJsonArray::fromStringList(documents)}};
  if (url) object.insert(QStringLiteral("url"), url->toString(QUrl::FullyEncoded));
  if (awaitsOutcome) object.insert(QStringLiteral("awaitsOutcome"), true);
  if (reopen) object.insert(QStringLiteral("reopen"), true);
  if (!activationToken.isEmpty()) object.insert(QStringLiteral("activationToken"), activationToken);
  if (!display.isEmpty()) object.insert(QStringLiteral("display"), display);
  return toLine(object);
}

// "documents" must be there, though it may be empty; the other keys are optional. A known key of
// the wrong type rejects the whole request, and unknown keys are ignored.
std::optional<HandoffRequest> HandoffRequest::decode(const QByteArray& line) {
  const auto object = parseLine(line);
  if (!object) return std::nullopt;
  HandoffRequest request;
  const QJsonValue documents = object->value(QLatin1String("documents"));
  if (!documents.isArray()) return std::nullopt;
  for (const QJsonValue& value : documents.toArray()) {
    if (!value.isString()) return std::nullopt;
    request.documents.append(value.toString());
  }
  const QJsonValue url = object->value(QLatin1String("url"));
  // Undefined means the key is missing. An explicit null is not undefined, so "url":null is
  // rejected as a non-string.
  if (!url.isUndefined()) {
    if (!url.isString()) return std::nullopt;
    const QUrl parsed(url.toString(), QUrl::StrictMode);
    if (!parsed.isValid()) return std::nullopt;
    request.url = parsed;
  }
  // Each pair ties a key to the field it fills, so another optional flag needs just one more pair
  // here and a line in encode().
  for (const auto& [key, flag] : {std::pair{QLatin1String("awaitsOutcome"), &request.awaitsOutcome},
                                  std::pair{QLatin1String("reopen"), &request.reopen}}) {
    const QJsonValue value = object->value(key);
    if (value.isUndefined()) continue;
    if (!value.isBool()) return std::nullopt;
    *flag = value.toBool();
  }
  for (const auto& [key, text] : {std::pair{QLatin1String("activationToken"), &request.activationToken},
                                  std::pair{QLatin1String("display"), &request.display}}) {
    const QJsonValue value = object->value(key);
    if (value.isUndefined()) continue;
    if (!value.isString()) return std::nullopt;
    *text = value.toString();
  }
  return request;
}

QString HandoffRequest::activationTokenOfThisProcess() {
  return qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
}

QByteArray HandoffReply::encode() const {
  QJsonObject object{{QStringLiteral("status"), status}};
  if (!error.isEmpty()) object.insert(QStringLiteral("error"), error);
  if (outcomeFollows) object.insert(QStringLiteral("outcomeFollows"), true);
  return toLine(object);
}

// Needs a numeric "status"; an "error" or "outcomeFollows" that is missing or of the wrong type
// falls back to empty or false.
std::optional<HandoffReply> HandoffReply::decode(const QByteArray& line) {
  const auto object = parseLine(line);
  if (!object) return std::nullopt;
  const QJsonValue status = object->value(QLatin1String("status"));
  if (!status.isDouble()) return std::nullopt;
  // toInt falls back to 1 for a number that is not a whole int, so a status of 0.5 reads as a
  // failure and not as an acceptance.
  return HandoffReply{status.toInt(1), object->value(QLatin1String("error")).toString(),
                      object->value(QLatin1String("outcomeFollows")).toBool(false)};
}

}  // namespace vantry
