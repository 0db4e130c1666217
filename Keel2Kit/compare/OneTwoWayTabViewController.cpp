#include "Keel2Kit/compare/OneTwoWayTabViewController.h"

#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "platform/ui/Localized.h"

#include <QLabel>

namespace vantry {

OneTwoWayTabViewController::OneTwoWayTabViewController(QWidget* parent)
    : QStackedWidget(parent), m_split(std::make_unique<MergeSplitViewController>()) {
  auto* single = new MergeToolTextView;
  m_oneWay = std::make_unique<MergeToolTextViewController>(single);
  m_oneWay->setSinglePane(true);
  m_oneWay->scrollView()->setShowingSingleText(true);
  auto* binaryNotice =
      new QLabel(platform::ui::L("compare.binary", "Binary files cannot be compared as text."));
  binaryNotice->setAlignment(Qt::AlignCenter);
  insertWidget(multiWay, m_split->splitView());
  insertWidget(oneWay, single);
  insertWidget(binary, binaryNotice);
}

OneTwoWayTabViewController::~OneTwoWayTabViewController() {
  // The controllers go before the views this widget owns.
  m_oneWay.reset();
  QWidget* splitView = m_split->splitView();
  removeWidget(splitView);
  m_split.reset();
}

void OneTwoWayTabViewController::selectTab(Tab tab) {
  setCurrentIndex(tab);
  Q_EMIT selectedTabChanged(tab);
}

void OneTwoWayTabViewController::showSingleText(const platform::AttributedString& text) {
  selectTab(oneWay);
  m_oneWay->textView()->textStorage()->setAttributedString(text);
  m_oneWay->textView()->didChangeText();
  m_oneWay->viewWillAppear();
}

}  // namespace vantry
