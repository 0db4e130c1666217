/*
 * Converts between the field's tokens plus free text and one string in which each token is a
 * U+FFFC character. Changes are checked against that string first and then applied to the two
 * parts separately. This keeps all tokens in front, which lets a token's index double as its
 * position in the string.
 */
#include "GitKit/search/SearchFieldText.h"

#include "GitCore/repository/CommitFilter.h"
#include "GitKit/search/FileAttachment.h"
#include "GitKit/search/ReferenceAttachment.h"

#include <algorithm>

namespace vantry {

SearchFieldText SearchFieldText::fromAttributedString(const platform::AttributedString& text) {
  const QString string = text.string();
  Tokens tokens;
  for (qsizetype i = 0; i < string.size(); ++i) {
    if (string[i] != Attachment::kCharacter) continue;
    if (auto token = text.attribute(Attachment::attachmentKey(), i).as<Attachment>()) tokens.push_back(token);
  }
  // With U+FFFC at 0 and 1 followed by "fix", `last` is 1 and the free text starts at 2. Without
  // any, `last` is -1 and the whole string is free text. Other characters in front of the last
  // U+FFFC are dropped.
  const qsizetype last = string.lastIndexOf(Attachment::kCharacter);
  return SearchFieldText(std::move(tokens), string.mid(last + 1));
}

platform::AttributedString SearchFieldText::attributedString() const {
  platform::AttributedString text(string());
  for (size_t i = 0; i < m_tokens.size(); ++i) {
    // Token i stands at position i, because string() puts the tokens first.
    const platform::TextRange range{qsizetype(i), 1};
    text.addAttribute(Attachment::attachmentKey(), platform::AttributeValue(m_tokens[i]), range);
    if (const std::optional<QString>& tooltip = m_tokens[i]->tooltip())
      text.addAttribute(Attachment::toolTipKey(), platform::AttributeValue::make(*tooltip), range);
  }
  return text;
}

QString SearchFieldText::string() const {
  return QString(qsizetype(m_tokens.size()), Attachment::kCharacter) + m_freeText;
}

bool SearchFieldText::containsToken(const AttachmentIdentity& identity) const {
  return std::any_of(m_tokens.begin(), m_tokens.end(),
                     [&](const auto& token) { return token->hashableToken() == identity; });
}

bool SearchFieldText::insertToken(std::shared_ptr<const Attachment> token) {
  // Checked before anything changes, so a refused token leaves the free text as it was.
  if (!token || containsToken(token->hashableToken())) return false;
  m_tokens.push_back(std::move(token));
  m_freeText.clear();
  return true;
}

bool SearchFieldText::allowsChange(const QString& current, platform::TextRange range,
                                   const QString& replacement) {
  if (range.location < 0 || range.length < 0 || range.end() > current.size()) return false;
  QString proposed = current;
  proposed.replace(range.location, range.length, replacement);
  // Putting "a" at position 0 in front of one token gives `last` 1, and the "a" before it refuses
  // the change. Without a U+FFFC `last` is -1, the checked part is empty and the change is
  // allowed.
  const qsizetype last = proposed.lastIndexOf(Attachment::kCharacter);
  return std::all_of(proposed.cbegin(), proposed.cbegin() + (last + 1),
                     [](QChar character) { return character == Attachment::kCharacter; });
}

bool SearchFieldText::replaceCharacters(platform::TextRange range, const QString& replacement) {
  // A pasted U+FFFC carries no token: it could only stand in front of the
  // free text, and there it would be a token without a meaning.
  if (replacement.contains(Attachment::kCharacter) || !allowsChange(string(), range, replacement))
    return false;
  // Counted before tokens are erased, since `range` refers to the old string. With two tokens and
  // "abc", replacing {1, 3} by "x" erases the second token, then replaces 0 to 2 of the free text:
  // one token and "xc" remain.
  const qsizetype tokenCount = qsizetype(m_tokens.size());
  const qsizetype tokenEnd = std::min(range.end(), tokenCount);
  if (range.location < tokenEnd)
    m_tokens.erase(m_tokens.begin() + range.location, m_tokens.begin() + tokenEnd);
  const qsizetype freeStart = std::max(range.location, tokenCount) - tokenCount;
  const qsizetype freeEnd = range.end() - tokenCount;
  if (freeEnd >= 0) {
    m_freeText.replace(freeStart, freeEnd - freeStart, replacement);
  } else {
    // The range ends in front of a token that stays, so allowsChange() has let only an empty
    // replacement through and the free text keeps its value.
    m_freeText.prepend(replacement);
  }
  return true;
}

// The free text is not part of the result. File tokens alone search all branches and tags; a token
// of neither kind adds nothing to the filter.
SelectedSourceItem SearchFieldText::sourceItem() const {
  if (m_tokens.empty()) return SelectedSourceItem(SelectedSourceItem::Search{});
  QStringList references;
  QStringList paths;
  for (const auto& token : m_tokens) {
    if (const auto* reference = dynamic_cast<const ReferenceAttachment*>(token.get()))
      references.append(reference->reference().name());
    else if (const auto* file = dynamic_cast<const FileAttachment*>(token.get()))
      paths.append(file->relativePath());
  }
  Source source = references.isEmpty() ? Source::allBranchesAndTags() : Source::referenceNames(references);
  return SelectedSourceItem(
      SelectedSourceItem::Search{std::make_shared<CommitFilter>(std::move(source), std::move(paths))});
}

}  // namespace vantry
