/*
 * Stacks the side-by-side panes, a single pane and a binary placeholder as pages, and announces
 * the selections made through selectTab.
 */
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"

#include "GitKit/document/BinaryPlaceholder.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

namespace vantry {

OneTwoWayTabViewController::OneTwoWayTabViewController(QWidget* parent)
    : QStackedWidget(parent),
      m_split(new MergeSplitViewController(this)),
      m_oneWay(new MergeToolTextViewController(new MergeToolTextView(this))) {
  m_oneWay->setSinglePane(true);
  m_oneWay->scrollView()->setShowingSingleText(true);
  // The enum values serve as page indices, so the pages go in as 0, 1, 2; selectedTab casts the
  // current index straight back.
  insertWidget(multiWay, m_split->splitView());
  insertWidget(oneWay, m_oneWay->textView());
  insertWidget(binary, new BinaryPlaceholder(this));
}

void OneTwoWayTabViewController::selectTab(Tab tab) {
  setCurrentIndex(tab);
  // Sent after the switch, so that receivers read the new tab, and also when the tab was already
  // selected.
  Q_EMIT selectedTabChanged(tab);
}

void OneTwoWayTabViewController::showSingleText(const platform::AttributedString& text) {
  selectTab(oneWay);
  m_oneWay->textView()->textStorage()->setAttributedString(text);
  m_oneWay->textView()->didChangeText();
  m_oneWay->viewWillAppear();
}

}  // namespace vantry
