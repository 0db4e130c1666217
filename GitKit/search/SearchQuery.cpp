/*
 * Turns search text into something the FTS5 index can run, in two stages. translatedQuery keeps
 * text that holds query syntax and wraps the words of plain text in asterisks. indexQuery splits
 * that form into tokens and gives one of three shapes: terms joined by AND, a MATCH expression
 * with the user's operators, or a condition tree when an operator query holds a term under three
 * characters. Unreadable input gives nullopt, blank input an empty IndexQuery.
 */
#include "GitKit/search/SearchQuery.h"

#include <algorithm>
#include <vector>

namespace vantry {

namespace {

bool isSyntaxCharacter(QChar character) {
  switch (character.unicode()) {
    case '&':
    case '|':
    case '!':
    case '*':
    case '(':
    case ')':
    case '"':
      return true;
    default:
      return false;
  }
}

bool isSeparator(QChar character) { return character.isSpace() || character == QChar(0x85); }

// Inside an FTS5 string a quote is written twice: a"b becomes "a""b". Without the doubling, the
// text could end its own string early.
QString quoted(const QString& term) {
  QString text = term;
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Counts code points, not UTF-16 units: an emoji stored as a surrogate pair has size 2 in a
// QString but counts as one character here.
qsizetype characterCount(const QString& text) { return text.toUcs4().size(); }

struct Token {
  enum class Kind { operand, binaryOperator, notOperator, open, close };
  Kind kind;
  QString text;
};

// Splits a translated query into operands (terms and quoted phrases),
// operators and parentheses; asterisks only mark where a term may continue.
std::optional<std::vector<Token>> tokens(const QString& query) {
  std::vector<Token> list;
  QString term;
  // Has to run before another token is appended, or the term in progress would land behind it.
  // Between two separators the term is empty and nothing is added.
  const auto endTerm = [&] {
    if (!term.isEmpty()) list.push_back({Token::Kind::operand, term});
    term.clear();
  };
  for (qsizetype i = 0; i < query.size(); ++i) {
    const QChar character = query.at(i);
    // Asterisks split like spaces, so "*fix* *crash*" gives the operands fix and crash.
    if (isSeparator(character) || character == QLatin1Char('*')) {
      endTerm();
    } else if (character == QLatin1Char('"')) {
      endTerm();
      // The phrase ends at the very next quote; a doubled quote is no escape here, so "a""b" reads
      // as two phrases, a and b.
      const qsizetype close = query.indexOf(QLatin1Char('"'), i + 1);
      if (close < 0) return std::nullopt;
      const QString phrase = query.mid(i + 1, close - i - 1).trimmed();
      if (!phrase.isEmpty()) list.push_back({Token::Kind::operand, phrase});
      // Continues at the closing quote, which the loop's own increment then steps over.
      i = close;
    } else if (character == QLatin1Char('&')) {
      endTerm();
      list.push_back({Token::Kind::binaryOperator, QStringLiteral("AND")});
    } else if (character == QLatin1Char('|')) {
      endTerm();
      list.push_back({Token::Kind::binaryOperator, QStringLiteral("OR")});
    } else if (character == QLatin1Char('!')) {
      endTerm();
      list.push_back({Token::Kind::notOperator, QStringLiteral("NOT")});
    } else if (character == QLatin1Char('(')) {
      endTerm();
      list.push_back({Token::Kind::open, QStringLiteral("(")});
    } else if (character == QLatin1Char(')')) {
      endTerm();
      list.push_back({Token::Kind::close, QStringLiteral(")")});
    } else {
      term.append(character);
    }
  }
  endTerm();
  return list;
}

bool isShort(const Token& token) { return characterCount(token.text) < 3; }

// Reads an operator query in FTS5's order: NOT binds closest, then AND
// (also between adjacent operands and groups), then OR. Each level gives
// one flat condition, so that nothing recurses on a long chain of terms.
class ConditionReader {
 public:
  explicit ConditionReader(const std::vector<Token>& list) : m_list(list) {}

  // Leftover tokens make the query unreadable: in "fix )" the term is read, but the parenthesis
  // that nothing opened remains.
  std::optional<IndexCondition> read() {
    std::optional<IndexCondition> condition = anyOf(0);
    if (!condition || m_next != m_list.size()) return std::nullopt;
    return condition;
  }

 private:
  using Kind = IndexCondition::Kind;

  // AND and OR share one token kind, so `text` tells them apart.
  bool nextIs(Token::Kind kind, const char* text = nullptr) const {
    return m_next < m_list.size() && m_list[m_next].kind == kind &&
           (!text || m_list[m_next].text == QLatin1String(text));
  }
  // Steps over the next token when it is of `kind`.
  bool take(Token::Kind kind, const char* text = nullptr) {
    if (!nextIs(kind, text)) return false;
    ++m_next;
    return true;
  }

  // A lone operand is passed up unwrapped, so a single term does not gain a node for each level it
  // is read through.
  static std::optional<IndexCondition> joined(Kind kind, std::vector<IndexCondition> operands) {
    if (operands.size() == 1) return std::move(operands.front());
    return IndexCondition{kind, QString(), std::move(operands)};
  }

  // `depth` counts the groups open around this condition, not the precedence levels; only
  // primary() raises it.
  std::optional<IndexCondition> anyOf(int depth) {
    std::vector<IndexCondition> operands;
    do {
      std::optional<IndexCondition> operand = allOf(depth);
      if (!operand) return std::nullopt;
      operands.push_back(std::move(*operand));
    } while (take(Token::Kind::binaryOperator, "OR"));
    return joined(Kind::any, std::move(operands));
  }

  std::optional<IndexCondition> allOf(int depth) {
    std::vector<IndexCondition> operands;
    for (;;) {
      std::optional<IndexCondition> operand = firstButNoOther(depth);
      if (!operand) return std::nullopt;
      operands.push_back(std::move(*operand));
      // An operand or opening parenthesis that follows directly counts as an AND: "fix crash &
      // (bug | typo)" gives one condition of three operands.
      if (!take(Token::Kind::binaryOperator, "AND") && !nextIs(Token::Kind::operand) &&
          !nextIs(Token::Kind::open))
        break;
    }
    return joined(Kind::all, std::move(operands));
  }

  // Keeps the left-to-right meaning of NOT: "a ! b ! c" is a with neither b nor c. A NOT with
  // nothing before it fails in primary().
  std::optional<IndexCondition> firstButNoOther(int depth) {
    std::vector<IndexCondition> operands;
    do {
      std::optional<IndexCondition> operand = primary(depth);
      if (!operand) return std::nullopt;
      operands.push_back(std::move(*operand));
    } while (take(Token::Kind::notOperator));
    return joined(Kind::firstButNoOther, std::move(operands));
  }

  std::optional<IndexCondition> primary(int depth) {
    if (nextIs(Token::Kind::operand)) {
      const Token& token = m_list[m_next++];
      if (isShort(token)) return IndexCondition{Kind::contains, token.text, {}};
      return IndexCondition{Kind::matches, quoted(token.text), {}};
    }
    // Groups are the one place where the reader recurses, so this bounds the stack: 64 nested
    // groups are read, the 65th is refused. An empty "()" fails too, since anyOf() needs an
    // operand.
    if (depth >= kMaximumQueryNesting || !take(Token::Kind::open)) return std::nullopt;
    std::optional<IndexCondition> group = anyOf(depth + 1);
    if (!group || !take(Token::Kind::close)) return std::nullopt;
    return group;
  }

  // Held by reference: the token list has to outlive the reader.
  const std::vector<Token>& m_list;
  size_t m_next = 0;
};

}  // namespace

bool containsQuerySyntax(const QString& text) {
  for (const QChar character : text)
    if (isSyntaxCharacter(character)) return true;
  return false;
}

QString wildcardQuery(const QString& text) {
  QStringList pieces;
  QString piece;
  for (const QChar character : text) {
    if (isSeparator(character)) {
      // Two separators in a row give an empty piece, so "fix  crash" becomes "*fix* ** *crash*".
      // That is harmless, as tokens() drops the bare asterisks; empty text becomes "**" and yields
      // no token.
      pieces.append(piece);
      piece.clear();
    } else {
      piece.append(character);
    }
  }
  pieces.append(piece);
  return QLatin1Char('*') + pieces.join(QStringLiteral("* *")) + QLatin1Char('*');
}

QString translatedQuery(const QString& text) {
  return containsQuerySyntax(text) ? text : wildcardQuery(text);
}

std::optional<IndexQuery> indexQuery(const QString& translated) {
  const std::optional<std::vector<Token>> list = tokens(translated);
  if (!list) return std::nullopt;
  IndexQuery query;
  const bool onlyOperands = std::all_of(
      list->begin(), list->end(), [](const Token& token) { return token.kind == Token::Kind::operand; });
  // Also true for an empty list, which then leaves every field empty. "fix ab crash" gives the
  // match "fix" AND "crash", with ab in `contained`.
  if (onlyOperands) {
    QStringList matched;
    for (const Token& token : *list) {
      if (isShort(token))
        query.contained.append(token.text);
      else
        matched.append(quoted(token.text));
    }
    query.match = matched.join(QStringLiteral(" AND "));
    return query;
  }
  // Read in full either way: operators or parentheses that do not join
  // terms are the user's text to mend, never a query the index fails on.
  std::optional<IndexCondition> condition = ConditionReader(*list).read();
  if (!condition) return std::nullopt;
  // One short operand moves the whole query to the condition. It could not be set apart in
  // `contained`, because under an OR or a NOT the text need not hold it.
  if (std::any_of(list->begin(), list->end(),
                  [](const Token& token) { return token.kind == Token::Kind::operand && isShort(token); })) {
    query.condition = std::move(condition);
    return query;
  }
  // Operators stay FTS5's; an operand next to an operand or a group is
  // joined with AND, as the index's own syntax reads adjacent terms.
  QStringList parts;
  // Tracks whether the last token could be the left side of an AND. "fix crash ! (bug | typo)"
  // becomes "fix" AND "crash" NOT ( "bug" OR "typo" ): no AND goes before the parenthesis, because
  // NOT precedes it.
  bool previousEndsOperand = false;
  for (const Token& token : *list) {
    const bool startsOperand = token.kind == Token::Kind::operand || token.kind == Token::Kind::open;
    if (startsOperand && previousEndsOperand) parts.append(QStringLiteral("AND"));
    parts.append(token.kind == Token::Kind::operand ? quoted(token.text) : token.text);
    previousEndsOperand = token.kind == Token::Kind::operand || token.kind == Token::Kind::close;
  }
  query.match = parts.join(QLatin1Char(' '));
  return query;
}

}  // namespace vantry
