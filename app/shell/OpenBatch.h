#pragma once

#include <QList>
#include <QUrl>

namespace vantry::app {

// One batch of URLs handed to the application to open, sorted the way the
// application opens them: universal links each alone; two or more plain
// files as one new comparison; everything that is not a link (folders,
// session folders, single files) each through the document controller.
struct OpenBatch {
  QList<QUrl> universalLinks;
  QList<QUrl> plainFiles;
  // Every URL that is not a universal link, plain files included, in order:
  // what is opened one by one when no comparison is made.
  QList<QUrl> rest;

  static OpenBatch sort(const QList<QUrl>& urls);
  bool makesComparison() const { return plainFiles.size() >= 2; }
};

}  // namespace vantry::app
