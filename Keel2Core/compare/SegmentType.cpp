/*
 * Names the segment types and stores a type as a key of that name. Writing and reading both go
 * through segmentTypeName, so changing a name there changes the stored form, and data written
 * under the old name no longer decodes.
 */
#include "Keel2Core/compare/SegmentType.h"

#include <array>

namespace vantry {

namespace {

// decode recognises only the types listed here, so an enumerator left out could be written but not
// read back.
constexpr std::array kAllTypes{SegmentType::context,  SegmentType::insertion,    SegmentType::removal,
                               SegmentType::conflict, SegmentType::modification, SegmentType::unmatched};

}  // namespace

QString segmentTypeName(SegmentType type) {
  switch (type) {
    case SegmentType::context:
      return QStringLiteral("context");
    case SegmentType::insertion:
      return QStringLiteral("insertion");
    case SegmentType::removal:
      return QStringLiteral("removal");
    case SegmentType::conflict:
      return QStringLiteral("conflict");
    case SegmentType::modification:
      return QStringLiteral("modification");
    case SegmentType::unmatched:
      return QStringLiteral("unmatched");
  }
  return {};
}

void Coding<SegmentType>::encode(const SegmentType& type, Encoder& encoder) {
  auto container = encoder.container();
  container->nestedContainer(segmentTypeName(type));
}

SegmentType Coding<SegmentType>::decode(Decoder& decoder) {
  auto container = decoder.container();
  std::vector<SegmentType> found;
  for (const CodingKey& key : container->allKeys()) {
    // Unknown keys are skipped: "removal" beside an unrelated key still decodes, while "removal"
    // beside "insertion" finds two types and throws, as does no match.
    for (SegmentType type : kAllTypes)
      if (key.stringValue == segmentTypeName(type)) found.push_back(type);
  }
  if (found.size() != 1) {
    throw DecodingError::typeMismatch(
        QStringLiteral("SegmentType"),
        {container->codingPath(), QStringLiteral("Invalid number of keys found, expected one."), nullptr});
  }
  // The payload must be a keyed object; its content is ignored.
  container->nestedContainer(segmentTypeName(found.front()));
  return found.front();
}

}  // namespace vantry
