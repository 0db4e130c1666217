#include "GitKit/document/FileSelection.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantry;

// The document announces a context change from inside the follow-up of
// withoutAnnouncements(); a context set by whoever hears it must not be
// announced again.
TEST(FileSelection, ContextChangesAreAnnouncedOnlyOutsideTheQuietSpan) {
  FileSelection files;
  EXPECT_FALSE(files.setDiffContext(DiffContext::workspace)) << "unchanged";
  EXPECT_TRUE(files.setDiffContext(DiffContext::commit));

  std::vector<bool> answers;
  files.withoutAnnouncements([&] { answers.push_back(files.setDiffContext(DiffContext::stash)); },
                             [&] { answers.push_back(files.setDiffContext(DiffContext::workspace)); });
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_EQ(files.diffContext(), DiffContext::workspace);
  EXPECT_TRUE(files.setDiffContext(DiffContext::commit)) << "announcing again afterwards";
}
