#pragma once

#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantry::test {

// One segment of a hand-made merge: its type and the text of each pane;
// an empty text is a placeholder line. A conflict's middle is untouched.
struct MergeSegment {
  SegmentType type;
  QString left;
  QString middle;
  QString right;
};

// `count` numbered lines "stem 0\n", "stem 1\n", ...
inline QString numberedLines(const QString& stem, int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QStringLiteral("%1 %2\n").arg(stem).arg(i);
  return text;
}

inline platform::AttributedString mergePane(const std::vector<MergeSegment>& segments,
                                            QString MergeSegment::*side) {
  platform::AttributedString text;
  for (size_t i = 0; i < segments.size(); ++i) {
    const MergeSegment& segment = segments[i];
    const QString& part = segment.*side;
    platform::AttributedString run =
        part.isEmpty() ? makePlaceholderLine(std::int64_t(i), segment.type, QStringLiteral("test"))
                       : makeSegmentRun(part, std::int64_t(i), segment.type);
    if (side == &MergeSegment::middle && segment.type == SegmentType::conflict) {
      run.addAttribute(keel2UntouchedConflictSegmentKey(), platform::AttributeValue::make(true),
                       {0, run.length()});
    }
    text.append(run);
  }
  return text;
}

inline StoredAttributedStrings mergeTexts(const std::vector<MergeSegment>& segments) {
  StoredAttributedStrings texts;
  texts.left = std::make_shared<const platform::AttributedString>(mergePane(segments, &MergeSegment::left));
  texts.middle =
      std::make_shared<const platform::AttributedString>(mergePane(segments, &MergeSegment::middle));
  texts.right = std::make_shared<const platform::AttributedString>(mergePane(segments, &MergeSegment::right));
  texts.middleContent = true;
  for (const MergeSegment& segment : segments) texts.conflicts += segment.type == SegmentType::conflict;
  return texts;
}

// A merge window around a test's compare view: what a save of it writes.
class FakeMergeWindow : public MergeToolWindowController {
 public:
  Keel2ViewController* keel2ViewController() const override { return view; }
  Encoding outputEncoding() const override { return encoding; }
  void setOutputEncoding(Encoding e) override { encoding = std::move(e); }
  bool isCRLF() const override { return crlf; }
  // As if no file of the merge ended its last line.
  void endWithoutNewline() {
    MergeFileFacts facts;
    facts.endsWithNewline = MergePaneArray<bool>{{false, false, false}};
    setMergeFileFacts(facts);
  }

  Keel2ViewController* view = nullptr;
  Encoding encoding = Encoding::utf8();
  bool crlf = false;
};

// A shown compare view holding a merge of the given segments.
class MergeViewTest : public ::testing::Test {
 protected:
  void load(const std::vector<MergeSegment>& segments) { load(mergeTexts(segments)); }
  void load(const Keel2AttributedStringsProvider& texts) {
    if (!view) {
      view = std::make_unique<Keel2ViewController>();
      view->resize(1200, 500);
      view->show();
      QApplication::processEvents();
    }
    view->load(texts);
    QApplication::processEvents();
  }

  MergeToolTextView* middle() const { return view->pane(MergePane::middle)->textView(); }
  const platform::AttributedString& middleText() const { return middle()->textStorage()->attributedString(); }
  QString segmentText(std::int64_t index) const {
    const auto range = rangeOfSegmentIndex(middleText(), index);
    return range ? middleText().substring(*range).value_or(QString()) : QString();
  }
  platform::TextRange run(std::int64_t index) const {
    return rangeOfSegmentIndex(middleText(), index).value_or(platform::TextRange{});
  }
  void select(std::int64_t index) { middle()->setSelectedRange({run(index).location, 0}); }

  // The segment runs of a pane as (index, placeholder, untouched) triples.
  struct RunMarks {
    std::int64_t index;
    bool placeholder;
    bool untouched;
    friend bool operator==(const RunMarks&, const RunMarks&) = default;
  };
  static std::vector<RunMarks> marks(const platform::AttributedString& text) {
    std::vector<RunMarks> result;
    for (const auto& [segment, range] : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
      result.push_back({segment->index(), isEmptySegmentAt(text, range.location),
                        isUntouchedConflictSegmentAt(text, range.location)});
    }
    return result;
  }
  // Every run of the pane holds whole lines, and the runs are numbered
  // as those of the left pane are.
  void expectWellFormed() const {
    std::vector<std::int64_t> expected;
    for (const RunMarks& m :
         marks(view->pane(MergePane::left)->textView()->textStorage()->attributedString())) {
      expected.push_back(m.index);
    }
    std::vector<std::int64_t> actual;
    for (const auto& [segment, range] :
         segmentsAndRanges(middleText()).value_or(std::vector<SegmentAndRange>{})) {
      actual.push_back(segment->index());
      EXPECT_TRUE(middleText().substring(range).value_or(QString()).endsWith(QLatin1Char('\n')))
          << "segment " << segment->index();
    }
    EXPECT_EQ(actual, expected);
  }

  std::unique_ptr<Keel2ViewController> view;
};

}  // namespace vantry::test
