/*
 * Two tables of inputs and expected results drive the checks on the text helpers for reference
 * names and commit messages. The first feeds names to validateRefName and pins both the wording of
 * each message and which rule wins when a name breaks several. The second takes one message apart
 * three ways, so subject, body and joined form are compared on the same input. No repository is
 * needed.
 */
#include "GitCore/repository/ReferenceNames.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(ReferenceNames, RulesInOrder) {
  struct Case {
    QString name;
    std::optional<QString> message;
  };
  // The first broken rule gives the message, so the order matters: '..' also begins with a dot and
  // contains two, yet reports its ending, and 'a/.lock' reports the leading dot before the suffix.
  // Illegal characters are echoed, hence the trailing space for 'a b', while control characters
  // appear as decimal codes: U+200B is 8203.
  const std::vector<Case> cases = {
      {QString(), std::nullopt},
      {QStringLiteral("@"), QStringLiteral("Invalid ref name.")},
      {QStringLiteral("@@"), std::nullopt},
      {QStringLiteral("a@b"), std::nullopt},
      {QStringLiteral("/a/"), QStringLiteral("Cannot start with a slash '/'.")},
      {QStringLiteral("a/"), QStringLiteral("Cannot end with a slash '/'.")},
      {QStringLiteral(".."), QStringLiteral("Cannot end with a dot '.'")},
      {QStringLiteral("a/../b"), QStringLiteral("Ref name components cannot begin with a dot '.'")},
      {QStringLiteral("a..b"), QStringLiteral("Cannot contain '..'.")},
      {QStringLiteral("a/.lock"), QStringLiteral("Ref name components cannot begin with a dot '.'")},
      {QStringLiteral("a.lock/b"), QStringLiteral("Ref name component cannot end with '.lock'")},
      {QStringLiteral("a.locked"), std::nullopt},
      {QStringLiteral("a@{1}"), QStringLiteral("Cannot contain the sequence '@{'.")},
      {QStringLiteral("a//b"), QStringLiteral("Cannot contain the sequence '//'.")},
      {QStringLiteral("a b"), QStringLiteral("Contains illegal character:  ")},
      {QStringLiteral("a[b"), QStringLiteral("Contains illegal character: [")},
      {QStringLiteral("a{b]"), std::nullopt},
      {QStringLiteral("a\tb"), QStringLiteral("Contains illegal control character: \\9")},
      {QStringLiteral("a\u200Bb"), QStringLiteral("Contains illegal control character: \\8203")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const RefNameValidation result = validateRefName(c.name);
    // Validity and message must agree: a name is valid exactly when no message comes with it.
    EXPECT_EQ(result.isValid, !c.message);
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(ReferenceNames, CommitMessageParts) {
  struct Case {
    const char* name;
    QString message;
    QString subject;
    std::optional<QString> body;
    QString oneLine;
  };
  // The body is what follows the first line break, kept raw with its blank lines; nothing after
  // the break means no body. The joined form trims it, so a body of spaces leaves just the
  // subject.
  const std::vector<Case> cases = {
      {"subject and body", QStringLiteral("Subject\n\nBody line\n"), QStringLiteral("Subject"),
       QStringLiteral("\nBody line\n"), QStringLiteral("Subject\nBody line")},
      {"one line", QStringLiteral("Only\n"), QStringLiteral("Only"), std::nullopt, QStringLiteral("Only")},
      {"no newline", QStringLiteral("Only"), QStringLiteral("Only"), std::nullopt, QStringLiteral("Only")},
      {"blank body", QStringLiteral("S\n   \n"), QStringLiteral("S"), QStringLiteral("   \n"),
       QStringLiteral("S")},
      {"two lines", QStringLiteral("One\nTwo"), QStringLiteral("One"), QStringLiteral("Two"),
       QStringLiteral("One\nTwo")},
      {"CR LF", QStringLiteral("A\r\nB"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A\nB")},
      {"astral subject", QStringLiteral("\U0001F600e\u0301\nBody"), QStringLiteral("\U0001F600e\u0301"),
       QStringLiteral("Body"), QStringLiteral("\U0001F600e\u0301\nBody")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(commitSubject(c.message), c.subject);
    EXPECT_EQ(commitBody(c.message), c.body);
    EXPECT_EQ(commitMessageOneLine(c.message), c.oneLine);
  }
}
