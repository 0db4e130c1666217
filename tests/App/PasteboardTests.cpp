/*
 * Checks what pasteboard content the application opens and what the welcome window agrees to take.
 * Each case of the first test builds its own controller and delegate, writes real files, offers
 * them as MIME data and then inspects the documents that result. Files are followed through a
 * recording comparison that keeps what it was handed, while text goes to a real one whose shelf
 * can be examined. The second test asks the welcome window alone, with no controller.
 */
#include "app/comparison/ComparisonDocument.h"
#include "app/shelf/Shelf.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ApplicationDocuments.h"
#include "app/welcome/WelcomeWindow.h"
#include "tests/App/AppTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry::app;
using namespace vantry::app::test;

namespace {

// Absent content is left out instead of being set empty: an empty list sets no URLs and a null
// string sets no text. An empty string that is not null would still be set.
std::unique_ptr<QMimeData> offered(const QList<QUrl>& urls, const QString& text) {
  auto data = std::make_unique<QMimeData>();
  if (!urls.isEmpty()) data->setUrls(urls);
  if (!text.isNull()) data->setText(text);
  return data;
}

}  // namespace

TEST(Pasteboard, FilesOpenAsHandedToTheApplicationAndTextStartsAComparison) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    bool webLink;
    QString text;
    bool launched;
    bool taken;
    // The value -1 is never compared: declined cases leave the loop early and text cases check the
    // shelf instead.
    int filesCompared;     // handed to the comparison; -1 for text
    bool clippingOnSideA;  // a real comparison holds the text
  };
  const std::vector<Case> cases = {
      {"one file", {"a.txt"}, false, QString(), true, true, 1, false},
      {"two files make one comparison", {"a.txt", "b.txt"}, false, QString(), true, true, 2, false},
      {"a file wins over text", {"a.txt"}, false, QStringLiteral("text"), true, true, 1, false},
      {"text becomes side A", {}, false, QStringLiteral("some text"), true, true, -1, true},
      {"a web link with text is text", {}, true, QStringLiteral("some text"), true, true, -1, true},
      {"a web link alone is declined", {}, true, QString(), true, false, -1, false},
      {"text during launch is declined", {}, false, QStringLiteral("some text"), false, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text needs a real comparison, with a shelf; files are recorded.
    ControllerFixture fixture(c.files.empty() ? ControllerFixture::Comparisons::real
                                              : ControllerFixture::Comparisons::recording);
    AppDelegate delegate(*fixture.controller);
    // Skipped in the launch case, whose text is the same as in the case that becomes side A; this
    // call alone makes the difference between taken and declined.
    if (c.launched) fixture.controller->finishLaunching();
    QList<QUrl> urls;
    for (const char* name : c.files) {
      urls.append(fixture.file(QLatin1String(name)));
      // The file object ends with each pass of the loop, which closes the file and flushes its
      // contents before the URLs are offered.
      QFile file(urls.back().toLocalFile());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("one\n");
    }
    if (c.webLink) urls.append(QUrl(QStringLiteral("https://example.com/a.txt")));
    EXPECT_EQ(delegate.openPasteboardContent(*offered(urls, c.text)), c.taken);
    // Lets the event loop run briefly, so that a document opened by queued work is counted, also
    // where none may appear.
    QTest::qWait(20);
    if (!c.taken) {
      EXPECT_TRUE(fixture.controller->documents().empty());
      continue;
    }
    // One document however many files were offered: two files give one comparison holding both,
    // not two documents.
    ASSERT_EQ(fixture.controller->documents().size(), 1u);
    auto* document = fixture.controller->documents().front().get();
    if (c.clippingOnSideA) {
      Shelf* shelf = &dynamic_cast<ComparisonDocument*>(document)->shelf();
      ASSERT_TRUE(shelf);
      ASSERT_TRUE(shelf->aEntry());
      EXPECT_TRUE(shelf->aEntry()->isClipping());
      // Side B stays empty, so the text begins a comparison without completing it.
      EXPECT_FALSE(shelf->bEntry());
    } else {
      auto* recording = dynamic_cast<RecordingComparison*>(document);
      ASSERT_TRUE(recording);
      EXPECT_EQ(recording->files().size(), c.filesCompared);
    }
  }
}

TEST(Pasteboard, TheWelcomeWindowOffersOnlyFilesAndText) {
  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_FALSE(WelcomeWindow::acceptsPasteboard(image));
  EXPECT_FALSE(WelcomeWindow::acceptsPasteboard(*offered({QUrl(QStringLiteral("https://example.com"))}, {})));
  EXPECT_TRUE(WelcomeWindow::acceptsPasteboard(*offered({}, QStringLiteral("text"))));
  // The test does not create this file: being a local file URL is enough for the offer, while the
  // web URL above is refused.
  EXPECT_TRUE(WelcomeWindow::acceptsPasteboard(*offered({QUrl::fromLocalFile(QStringLiteral("/a"))}, {})));
}
