#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

// A translated query in the index's own terms. `match` is an FTS5 MATCH
// expression in which every term is a quoted string, so no text can change
// the expression's structure; it is bound as a parameter, never spliced
// into SQL. The trigram index cannot match a term of fewer than three
// characters, so in a query that only joins terms those go to `contained`
// (each must occur in the text, as a bound LIKE pattern). Both empty: the
// query matches nothing.
struct IndexQuery {
  QString match;
  QStringList contained;

  bool isEmpty() const { return match.isEmpty() && contained.isEmpty(); }
  friend bool operator==(const IndexQuery&, const IndexQuery&) = default;
};

// None when the query cannot be read (a quote left open).
std::optional<IndexQuery> indexQuery(const QString& translatedQuery);

}  // namespace vantry
