/*
 * Moves a text storage to another diff font in two phases. Read-only passes over the attributes
 * first collect the runs that carry a font and the runs whose paragraph style needs new indents; a
 * single edit then writes both back. Replacement styles are looked up by the identity of the old
 * style object, which keeps sharing between runs intact.
 */
#include "GitKit/diffview/TextStorageFont.h"

#include "GitKit/difftext/IndentedParagraphStyle.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextStorage.h"

#include <map>
#include <utility>
#include <vector>

namespace vantry {

using platform::AttributeValue;
using platform::TextRange;

AttributeValue reindentedParagraphStyle(const AttributeValue& value) {
  const auto style = value.as<IndentedParagraphStyle>();
  // The empty value returned here tests false, which is how applyDiffFont() knows to leave a run's
  // style alone.
  if (!style) return {};
  return AttributeValue(style->reindented());
}

void applyDiffFont(platform::ui::TextStorage& storage, const QFont& font) {
  // The runs are collected first: adding attributes while enumerating would
  // change the runs being enumerated.
  const TextRange whole{0, storage.length()};
  std::vector<TextRange> fontRuns;
  storage.attributedString().enumerateAttribute(platform::ui::fontAttribute(), whole,
                                                [&](const AttributeValue& value, TextRange run, bool&) {
                                                  if (value.as<QFont>()) fontRuns.push_back(run);
                                                });
  std::map<const void*, AttributeValue> replacements;
  std::vector<std::pair<TextRange, AttributeValue>> styleRuns;
  storage.attributedString().enumerateAttribute(platform::AttributeKey::paragraphStyle(), whole,
                                                [&](const AttributeValue& value, TextRange run, bool&) {
                                                  auto [found, added] =
                                                      replacements.try_emplace(value.object());
                                                  // Only the first run with a given object computes a
                                                  // replacement. If two runs share one style, the
                                                  // second finds the entry and reuses its new object;
                                                  // an empty result is remembered too, so a foreign
                                                  // style is tried once and its runs are skipped.
                                                  if (added) found->second = reindentedParagraphStyle(value);
                                                  if (found->second)
                                                    styleRuns.emplace_back(run, found->second);
                                                });

  storage.beginEditing();
  const AttributeValue fontValue = AttributeValue::make(font);
  for (const TextRange& run : fontRuns) storage.addAttribute(platform::ui::fontAttribute(), fontValue, run);
  // The edits nest: each beginEditing has its own endEditing, and the styles go in before the
  // outer edit closes, so fonts and indents land in the same batch.
  storage.beginEditing();
  for (const auto& [run, style] : styleRuns)
    storage.addAttribute(platform::AttributeKey::paragraphStyle(), style, run);
  storage.endEditing();
  storage.endEditing();
}

}  // namespace vantry
