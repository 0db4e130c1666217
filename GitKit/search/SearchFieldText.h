#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "GitKit/search/Attachment.h"
#include "platform/AttributedString.h"

#include <QString>

#include <memory>
#include <vector>

namespace vantry {

// The text of a commit search field: its tokens, always in front, then the
// free text that is searched for. As an attributed string each token is one
// U+FFFC character carrying the token (and its tooltip); positions are
// UTF-16 offsets into that string.
class SearchFieldText {
 public:
  using Tokens = std::vector<std::shared_ptr<const Attachment>>;

  SearchFieldText() = default;
  SearchFieldText(Tokens tokens, QString freeText)
      : m_tokens(std::move(tokens)), m_freeText(std::move(freeText)) {}

  // The tokens of `text`, in order, and everything after its last U+FFFC
  // as the free text; a U+FFFC without a token is dropped.
  static SearchFieldText fromAttributedString(const platform::AttributedString& text);
  platform::AttributedString attributedString() const;

  const Tokens& tokens() const { return m_tokens; }
  const QString& freeText() const { return m_freeText; }
  qsizetype length() const { return qsizetype(m_tokens.size()) + m_freeText.size(); }
  // The string value: one U+FFFC per token, then the free text.
  QString string() const;

  bool containsToken(const AttachmentIdentity& identity) const;
  // Replaces the free text with `token`; false (and nothing changes) when a
  // token with the same identity is already there.
  bool insertToken(std::shared_ptr<const Attachment> token);

  // Whether replacing `range` of `current` with `replacement` keeps every
  // token in front: in the result no other character precedes a U+FFFC.
  static bool allowsChange(const QString& current, platform::TextRange range, const QString& replacement);
  // Applies an allowed change (false, and nothing changes, otherwise):
  // tokens inside `range` are removed, the replacement becomes free text.
  bool replaceCharacters(platform::TextRange range, const QString& replacement);

  // What the history shows for the tokens: a plain text search without
  // any; with any, a commit filter starting from the reference tokens' names
  // (all branches and tags without one) over the file tokens' paths.
  SelectedSourceItem sourceItem() const;

 private:
  Tokens m_tokens;
  QString m_freeText;
};

}  // namespace vantry
