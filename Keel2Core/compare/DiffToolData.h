#pragma once

#include "GitCore/diff/Delta.h"
#include "platform/AttributeKey.h"

#include <QString>

#include <map>
#include <optional>

namespace vantry {

// The input of a two-way comparison: the two texts as the segment builder
// receives them (line breaks are LF only, or a newline token followed by LF),
// the line delta computed from exactly these texts, and the tokens that stand
// for the line endings of a tokenised text comparison.
struct DiffToolData {
  // A kind of line ending; the raw value is its text.
  enum class Newline { lf, cr, crlf };

  struct TokenizedStrings {
    QString left;
    QString right;
    std::map<Newline, QString> tokens;  // present, possibly empty
  };

  QString leftContents;
  QString rightContents;
  std::optional<std::map<Newline, QString>> newlineTokens;  // absent for files and revisions
  Delta delta;
};

QString rawValue(DiffToolData::Newline newline);
std::optional<DiffToolData::Newline> newlineFromRawValue(const QString& rawValue);

// "NewlineType": the ending (a DiffToolData::Newline) that the LF under it had
// in its source.
platform::AttributeKey newlineTypeKey();

}  // namespace vantry
