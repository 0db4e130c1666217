// The value decoder over any object a peer could send: the input is one
// wire payload, and each object it decodes to is read as several coded
// types. Reads may fail only with a DecodingError; what reads must encode
// to an object that reads back to the same object.
#include "Utilities/Encoding.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// A record with the container kinds the coded types use: keyed fields,
// optional fields, a nested keyed and a nested unkeyed container, and a
// super decoder.
struct Record {
  qint32 number = 0;
  std::optional<QString> label;
  std::vector<std::optional<double>> values;
  QByteArray bytes;
  bool flag = false;
  std::uint8_t small = 0;

  void encode(vantry::Encoder& encoder) const {
    auto c = encoder.container();
    c->encode(number, "number");
    c->encodeIfPresent(label, "label");
    c->encode(values, "values");
    auto nested = c->nestedContainer("nested");
    nested->encode(bytes, "bytes");
    auto list = c->nestedUnkeyedContainer("list");
    list->encode(flag);
    list->encode(small);
  }
  static Record decode(vantry::Decoder& decoder) {
    auto c = decoder.container();
    Record record;
    record.number = c->decode<qint32>("number");
    record.label = c->decodeIfPresent<QString>("label");
    record.values = c->decode<std::vector<std::optional<double>>>("values");
    record.bytes = c->nestedContainer("nested")->decode<QByteArray>("bytes");
    auto list = c->nestedUnkeyedContainer("list");
    record.flag = list->decode<bool>();
    record.small = list->decode<std::uint8_t>();
    (void)c->allKeys();
    return record;
  }
};

template <class T>
void readAs(const xpc::Object& object) {
  std::optional<T> value;
  try {
    value = vantry::XPCDecoder::decode<T>(object);
  } catch (const vantry::DecodingError&) {
    return;
  }
  // Objects compare doubles by their bits, so a NaN read back is equal.
  const xpc::Object again = vantry::XPCEncoder::encode(*value);
  if (!vantry::XPCEncoder::encode(vantry::XPCDecoder::decode<T>(again)).equals(again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xpc::Object object;
  try {
    object = xpc::Wire::decodePayload(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
  } catch (const xpc::Wire::Error&) {
    return 0;
  }
  readAs<Record>(object);
  readAs<std::vector<Record>>(object);
  readAs<std::vector<QString>>(object);
  readAs<std::vector<std::vector<qint64>>>(object);
  readAs<std::optional<std::uint16_t>>(object);
  readAs<QByteArray>(object);
  readAs<float>(object);
  readAs<vantry::Encoding>(object);
  return 0;
}
