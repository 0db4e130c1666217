#include "Keel2Kit/documents/MergeToolWindowController.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

namespace vantry {

MergeSplitViewController* MergeToolWindowController::mergeSplitViewController() const {
  Keel2ViewController* view = keel2ViewController();
  if (!view || !view->oneTwoWayTabViewController()) return nullptr;
  return view->oneTwoWayTabViewController()->mergeSplitViewController();
}

MergeFileFacts MergeToolWindowController::fileFacts(const MergeToolAttributedStrings& texts) {
  MergeFileFacts facts;
  facts.endsWithNewline = texts.endsWithNewline;
  facts.conflictMarkers = texts.conflictMarkers;
  facts.conflictLabels = texts.conflictLabels;
  return facts;
}

std::optional<MergedText> MergeToolWindowController::middleText() const {
  Keel2ViewController* view = keel2ViewController();
  MergeSplitViewController* split = mergeSplitViewController();
  MergeToolTextViewController* middle = split ? split->middleTextViewController() : nullptr;
  if (!view || !middle || !middle->textView() || !view->leftPane() || !view->rightPane()) return std::nullopt;
  const MergePaneArray<const platform::AttributedString*> panes{{
      &view->leftPane()->textView()->textStorage()->attributedString(),
      &middle->textView()->textStorage()->attributedString(),
      &view->rightPane()->textView()->textStorage()->attributedString(),
  }};
  return mergedText(panes, m_fileFacts);
}

QByteArray MergeToolWindowController::resultData(bool acceptsChangedBytes) const {
  const std::optional<MergedText> text = middleText();
  if (!text) throw MergedResultError(MergedResultError::Kind::noMergedResult, QString());
  MergedResultFormat format;
  format.encoding = outputEncoding();
  format.isCRLF = isCRLF();
  format.endsWithNewline = text->endsWithNewline;
  return MergedResultEncoder::data(text->pieces, format, acceptsChangedBytes);
}

}  // namespace vantry
