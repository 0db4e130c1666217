#pragma once

#include "Keel2Core/merge/TextSlice.h"
#include "platform/AttributedString.h"
#include "platform/TextRange.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vantry::sidebuilder {

// A stretch of one text of a merge: common to all three texts (context) or
// not. The empty component is a non-context one over an empty text.
class Component {
 public:
  enum class Kind { context, nonContext };

  static Component context(TextSlice slice) { return Component(Kind::context, std::move(slice)); }
  static Component nonContext(TextSlice slice) { return Component(Kind::nonContext, std::move(slice)); }
  static Component empty() { return nonContext(TextSlice()); }

  Kind kind() const { return m_kind; }
  bool isContext() const { return m_kind == Kind::context; }
  const TextSlice& slice() const { return m_slice; }

 private:
  Component(Kind kind, TextSlice slice) : m_kind(kind), m_slice(std::move(slice)) {}

  Kind m_kind;
  TextSlice m_slice;
};

// Writes one text of a merge as segment runs, one append per row. Context
// runs are numbered -1, -2, ... in the order they are appended, so builders
// fed the same rows give their context runs the same numbers; every
// unmatched run is numbered -1 until the text is renumbered.
class Builder {
 public:
  Builder() = default;
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // One context run of the component's text, whatever its kind; an empty
  // text adds nothing but still takes its number.
  void appendContext(const Component& component);
  // One unmatched run of the slice's text, or a "\n" placeholder marked
  // "empty component" for an empty slice.
  void appendNonContext(const TextSlice& slice);

  // Only grows, at its end; the caller takes it over when the build is done.
  const std::shared_ptr<platform::AttributedString>& attributedString() const { return m_attributedString; }
  std::int64_t contextCount() const { return m_contextCount; }

 private:
  std::shared_ptr<platform::AttributedString> m_attributedString =
      std::make_shared<platform::AttributedString>();
  std::int64_t m_contextCount = 0;
};

// `text` cut into alternating context and non-context components at its
// ascending context ranges (UTF-16). A range that does not lie on valid
// positions of the text is skipped; two context components that touch get
// an empty component between them.
std::vector<Component> makeComponents(const std::vector<platform::TextRange>& contextRanges,
                                      const QString& text);

// Gives the three component lists of one merge the same kind at each end:
// when one list starts (ends) with a non-context component, every other
// non-empty list that starts (ends) with context gets an empty component
// there.
void padComponentEnds(std::vector<Component>& left, std::vector<Component>& middle,
                      std::vector<Component>& right);

}  // namespace vantry::sidebuilder
