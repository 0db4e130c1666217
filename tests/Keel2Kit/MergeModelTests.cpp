/*
 * Runs MergeModel on its own, without a view or a window, from a three-way merge through choices,
 * undo and redo to the saved text. SetUp() builds the merge strings, loads them into the model and
 * takes the file facts from the same strings; saved() then encodes the model's current state, so
 * each step can be checked by the bytes it would write.
 */
#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "Keel2Kit/model/MergeModel.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// A real three-way merge, resolved with no widget made: two conflicts, a
// blank line between them, and sides without a final line end.
class MergeModelTest : public ::testing::Test {
 protected:
  // All three inputs end in "z" with no line end, so a saved text that gained one would fail the
  // comparisons below.
  void SetUp() override {
    const std::optional<MergeToolData> data = buildMergeToolDataFromStages(
        "a\nbase 1\n\nm\nn\no\nbase 2\nz", "a\nours 1\n\nm\nn\no\nours 2\nz",
        "a\ntheirs 1\n\nm\nn\no\ntheirs 2\nz", ConflictMarkers::defaultMarkers(), Encoding::utf8());
    ASSERT_TRUE(data);
    texts = buildMergeToolAttributedStrings(*data);
    model.load(texts.left, *texts.middle, texts.right);
    facts = MergeToolWindowController::fileFacts(texts);
  }
  // Whether the text ends in a line end comes from the model's merged text, not from a fixed
  // setting here.
  std::string saved() const {
    const MergedText text = model.mergedText(facts);
    MergedResultFormat format;
    format.endsWithNewline = text.endsWithNewline;
    return MergedResultEncoder::data(text.pieces, format, false).toStdString();
  }

  MergeToolAttributedStrings texts;
  MergeModel model;
  MergeFileFacts facts;
};

TEST_F(MergeModelTest, ChoosesUndoesStepsThroughConflictsAndSaves) {
  // Checked again at the end. A widget left over from another test in the same process would fail
  // it too.
  ASSERT_EQ(QApplication::topLevelWidgets().size(), 0);
  // -1 lies before the first entry, so the search starts from the top.
  const std::optional<std::int64_t> first = model.nextConflict(-1);
  ASSERT_TRUE(first);
  const std::optional<std::int64_t> second = model.nextConflict(*first);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(model.nextConflict(*second), first) << "the steps wrap around";
  EXPECT_EQ(model.previousConflict(*first), second);

  const std::string unresolved = saved();
  EXPECT_EQ(unresolved,
            "a\n<<<<<<< file.txt\nours 1\n=======\ntheirs 1\n>>>>>>> file.txt\n\nm\nn\no\n"
            "<<<<<<< file.txt\nours 2\n=======\ntheirs 2\n>>>>>>> file.txt\nz");

  // Connected before the first choice; a spy counts only the signals sent after it is made.
  QSignalSpy touched(&model, &MergeModel::didTouchConflictedEntry);
  EXPECT_TRUE(model.choose(ChooseAction::right, *first));
  EXPECT_TRUE(model.choose(ChooseAction::bothLeftFirst, *second));
  EXPECT_EQ(touched.count(), 2);
  EXPECT_EQ(model.touchedConflictedEntryIndexes(), (std::set<std::int64_t>{*first, *second}));
  EXPECT_EQ(saved(), "a\ntheirs 1\n\nm\nn\no\nours 2\ntheirs 2\nz");
  // Entry 0 is the shared line "a". The refused choice must leave no undo step either: the next
  // undo takes back the second conflict's choice.
  EXPECT_FALSE(model.choose(ChooseAction::left, 0)) << "a context segment is no choice";

  model.undoStack()->undo();
  EXPECT_EQ(saved(),
            "a\ntheirs 1\n\nm\nn\no\n<<<<<<< file.txt\nours 2\n=======\ntheirs 2\n>>>>>>> file.txt\nz");
  model.undoStack()->undo();
  EXPECT_EQ(saved(), unresolved);
  model.undoStack()->redo();
  model.undoStack()->redo();
  EXPECT_EQ(saved(), "a\ntheirs 1\n\nm\nn\no\nours 2\ntheirs 2\nz");

  // The same entry 0 that was refused above is accepted here, because this action is not about one
  // entry. It also replaces the choices made before.
  EXPECT_TRUE(model.choose(ChooseAction::allFromLeft, 0));
  EXPECT_EQ(saved(), "a\nours 1\n\nm\nn\no\nours 2\nz");
  model.undoStack()->undo();
  EXPECT_EQ(saved(), "a\ntheirs 1\n\nm\nn\no\nours 2\ntheirs 2\nz") << "choose-all is one undo step";
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

}  // namespace
