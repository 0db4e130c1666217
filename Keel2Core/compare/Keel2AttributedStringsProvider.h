#pragma once

#include "Utilities/Encoding.h"
#include "platform/AttributedString.h"

#include <cstdint>
#include <memory>

namespace vantry {

using SharedAttributedString = std::shared_ptr<const platform::AttributedString>;

// What a compare or merge window shows: its texts and their facts.
class Keel2AttributedStringsProvider {
 public:
  virtual ~Keel2AttributedStringsProvider() = default;

  virtual SharedAttributedString leftAttributedString() const = 0;
  virtual SharedAttributedString middleAttributedString() const = 0;
  virtual SharedAttributedString rightAttributedString() const = 0;
  virtual std::int64_t conflictCount() const = 0;
  virtual bool hasMiddleContent() const = 0;
  virtual bool hasPreexistingConflictMarkers() const = 0;
  virtual Encoding outputEncoding() const = 0;
};

// The result of a two-way comparison. Its middle text is a new empty text on
// every read.
struct DiffToolAttributedStrings final : Keel2AttributedStringsProvider {
  SharedAttributedString left = std::make_shared<const platform::AttributedString>();
  SharedAttributedString right = std::make_shared<const platform::AttributedString>();
  Encoding encoding = Encoding::utf8();

  SharedAttributedString leftAttributedString() const override { return left; }
  SharedAttributedString middleAttributedString() const override {
    return std::make_shared<const platform::AttributedString>();
  }
  SharedAttributedString rightAttributedString() const override { return right; }
  std::int64_t conflictCount() const override { return 0; }
  bool hasMiddleContent() const override { return false; }
  bool hasPreexistingConflictMarkers() const override { return false; }
  Encoding outputEncoding() const override { return encoding; }
};

// A provider whose texts and facts are stored values. Copies share the
// texts, which are never changed once made.
struct StoredAttributedStrings : Keel2AttributedStringsProvider {
  SharedAttributedString left = std::make_shared<const platform::AttributedString>();
  SharedAttributedString middle = std::make_shared<const platform::AttributedString>();
  SharedAttributedString right = std::make_shared<const platform::AttributedString>();
  std::int64_t conflicts = 0;
  bool middleContent = false;
  bool preexistingConflictMarkers = false;
  Encoding encoding = Encoding::utf8();

  SharedAttributedString leftAttributedString() const override { return left; }
  SharedAttributedString middleAttributedString() const override { return middle; }
  SharedAttributedString rightAttributedString() const override { return right; }
  std::int64_t conflictCount() const override { return conflicts; }
  bool hasMiddleContent() const override { return middleContent; }
  bool hasPreexistingConflictMarkers() const override { return preexistingConflictMarkers; }
  Encoding outputEncoding() const override { return encoding; }
};

// The provider of a binary pair: three empty texts, no conflicts, UTF-8.
struct BinaryAttributedStringsProvider final : StoredAttributedStrings {};

}  // namespace vantry
