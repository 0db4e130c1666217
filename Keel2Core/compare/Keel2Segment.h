#pragma once

#include "Keel2Core/compare/SegmentType.h"
#include "platform/AttributeValue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

// A segment as the panes see it: its number and its type. Stored in texts as
// a `Keel2Segment`; reading a text's value as a `Segment` goes through this
// base.
class Segment : public platform::AttributeObject {
 public:
  virtual std::int64_t index() const = 0;
  virtual SegmentType type() const = 0;

  bool isNonContext() const { return type() != SegmentType::context; }
  bool isConflict() const { return type() == SegmentType::conflict; }
};

// One numbered, typed block of a comparison. Segments have identity and no
// equality: a run belongs to a segment when it holds this very object, so two
// neighbouring runs with separately made segments stay two runs. Immutable
// once stored, so texts holding them may be handed between threads.
class Keel2Segment final : public Segment {
 public:
  Keel2Segment(std::int64_t index, SegmentType type) : m_index(index), m_type(type) {}

  static std::shared_ptr<const Keel2Segment> make(std::int64_t index, SegmentType type) {
    return std::make_shared<const Keel2Segment>(index, type);
  }

  std::int64_t index() const override { return m_index; }
  SegmentType type() const override { return m_type; }
  // Absent for every segment this system makes.
  const std::optional<QString>& originalText() const { return m_originalText; }

  // "3: insertion".
  QString debugDescription() const;

 private:
  std::int64_t m_index;
  SegmentType m_type;
  std::optional<QString> m_originalText;
};

}  // namespace vantry
