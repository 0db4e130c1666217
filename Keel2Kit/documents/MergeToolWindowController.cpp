#include "Keel2Kit/documents/MergeToolWindowController.h"

#include "Keel2Core/compare/SegmentAttributes.h"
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

std::vector<QString> MergeToolWindowController::middleSegments() const {
  MergeSplitViewController* split = mergeSplitViewController();
  MergeToolTextViewController* middle = split ? split->middleTextViewController() : nullptr;
  if (!middle || !middle->textView()) return {};
  return nonEmptySegmentTexts(middle->textView()->textStorage()->attributedString());
}

QByteArray MergeToolWindowController::resultData(bool acceptsChangedBytes) const {
  const MergeSplitViewController* split = mergeSplitViewController();
  if (!split || !split->middleTextViewController()) {
    throw MergedResultError(MergedResultError::Kind::noMergedResult, QString());
  }
  MergedResultFormat format;
  format.encoding = outputEncoding();
  format.isCRLF = isCRLF();
  format.endsWithNewline = endsWithNewline();
  return MergedResultEncoder::data(middleSegments(), format, acceptsChangedBytes);
}

}  // namespace vantry
