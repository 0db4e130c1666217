#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantry {

// True when the text holds one of & | ! * ( ) ": it is then query syntax
// and goes to the index as it is.
bool containsQuerySyntax(const QString& text);

// Plain text as a query in which every word matches inside an indexed
// word: "fix crash" gives "*fix* *crash*".
QString wildcardQuery(const QString& text);

// The form a fetcher compares and stores: the text itself when it holds
// query syntax, else its wildcard query.
QString translatedQuery(const QString& text);

// One condition on an indexed text: a term or phrase that the FTS5 index
// matches (`text` is then a MATCH expression of one quoted string), one it
// must contain (a term too short for the trigram index), or a combination
// of `operands`: all of them, any of them, or the first but none of the
// others.
struct IndexCondition {
  enum class Kind { matches, contains, all, any, firstButNoOther };
  Kind kind = Kind::matches;
  QString text;
  std::vector<IndexCondition> operands;

  friend bool operator==(const IndexCondition&, const IndexCondition&) = default;
};

// A translated query in the index's own terms. `match` is an FTS5 MATCH
// expression in which every term is a quoted string, so no text can change
// the expression's structure; it is bound as a parameter, never spliced
// into SQL. The trigram index cannot match a term of fewer than three
// characters, so in a query that only joins terms those go to `contained`
// (each must occur in the text in any case, bound as a parameter), and a query with
// operators that holds one becomes `condition` alone, every term bound on
// its own. All empty: the query matches nothing.
struct IndexQuery {
  QString match;
  QStringList contained;
  std::optional<IndexCondition> condition;

  bool isEmpty() const { return match.isEmpty() && contained.isEmpty() && !condition; }
  friend bool operator==(const IndexQuery&, const IndexQuery&) = default;
};

// None when the query cannot be read: a quote left open, operators or
// parentheses that do not join terms, or groups nested deeper than
// kMaximumQueryNesting.
constexpr int kMaximumQueryNesting = 64;
std::optional<IndexQuery> indexQuery(const QString& translatedQuery);

}  // namespace vantry
