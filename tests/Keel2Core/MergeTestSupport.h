#pragma once

#include "GitCore/git/Repository.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Core/merge/ThreeAttributedStrings.h"
#include "platform/AttributedString.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantry::test {

// A named case of three pane texts.
struct ThreeTextsCase {
  const char* name;
  const char* left;
  const char* middle;
  const char* right;
};

// A named case of three pane texts and what is expected of each pane.
struct ThreeTextsExpectedCase {
  const char* name;
  const char* left;
  const char* middle;
  const char* right;
  const char* expectedLeft;
  const char* expectedMiddle;
  const char* expectedRight;
};

// The merge input of three UTF-8 texts, without a repository.
std::optional<MergeToolData> mergeInput(const QString& left, const QString& middle, const QString& right,
                                        const ConflictMarkers& markers = ConflictMarkers::defaultMarkers());

// One run of a test text: its characters, or a placeholder "\n" for null.
struct RunSpec {
  const char* text;
  SegmentType type = SegmentType::unmatched;
};

// The runs one after another, numbered 0, 1, ... along the text; a
// placeholder gives `reason` as why it is empty.
platform::AttributedString runsText(const std::vector<RunSpec>& runs,
                                    const QString& reason = QStringLiteral("test"));

// The three run lists as one triple, without conflict markers or path.
ThreeAttributedStrings tripleOf(const std::vector<RunSpec>& left, const std::vector<RunSpec>& middle,
                                const std::vector<RunSpec>& right, bool alignmentOption);

// Every run's text, a placeholder written as its reason in angle brackets.
using Runs = std::vector<std::string>;
Runs runTexts(const platform::AttributedString& text);

// What a pane shows of its text, which refinement may cut but never change:
// the characters outside placeholders, and the non-placeholder runs joined.
struct ShownText {
  QString characters;
  QString runs;
};
std::array<ShownText, 3> shownTexts(const ThreeAttributedStrings& texts);

// The panes still show `before`, hold equally many runs and, unless
// `numbered` is false, number the k-th run k.
void expectKeptAndAligned(const std::array<ShownText, 3>& before, ThreeAttributedStrings& texts,
                          bool numbered = true);

// Every pane has the same number of segment runs, and the k-th run of each
// carries the index k.
void expectAlignedPanes(const MergeToolAttributedStrings& merge);

// The text a pane holds of its own: placeholder runs, and the runs that
// show a conflict's text out of place (a copy of the conflict block's part,
// not of the side's text), left out.
QString realText(const platform::AttributedString& pane);

bool hasOutOfPlaceRun(const platform::AttributedString& pane);

// The middle's real text with every conflict run replaced by the run of the
// same index in `side` (nothing when that run is a placeholder): what the
// user saves after taking that side for every conflict.
QString resolvedMiddle(const MergeToolAttributedStrings& merge, const platform::AttributedString& side);

// A repository in a temporary folder whose conflicts are written with the
// git command.
class ConflictRepository : public ::testing::Test {
 protected:
  void SetUp() override;

  QByteArray gitBytes(const QStringList& arguments, const QByteArray& input = {});
  // The command's output, trimmed.
  QString git(const QStringList& arguments, const QByteArray& input = {});
  void write(const QString& name, const QByteArray& bytes);
  // Stages 1 to 3 of `path` in the index; an absent content leaves that
  // stage out.
  void conflict(const QString& path, const std::optional<QByteArray>& base,
                const std::optional<QByteArray>& ours, const std::optional<QByteArray>& theirs);
  // "git merge-file -p" of the three versions with `extra` options.
  QByteArray mergeFile(const QByteArray& base, const QByteArray& ours, const QByteArray& theirs,
                       const QStringList& extra = {});

  QTemporaryDir m_folder;
  std::shared_ptr<Repository> m_repository;
};

}  // namespace vantry::test
