/*
 * Drives a DocumentController subclass through real files in a temporary folder, to check that
 * overriding its recent-document methods changes what it does. Opening a document goes through the
 * registered type's factory and then reaches noteNewRecentDocument, where the subclass records the
 * type and passes on only plain text. The list is read back through the overridden
 * recentDocumentUrls, which counts its calls. The second test listens to the signals sent when the
 * list is cleared.
 */
#include "platform/UserDefaults.h"
#include "platform/ui/document/DocumentController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace platform::ui;

// Reads any bytes.
class PlainDocument : public Document {
 protected:
  void readData(const QByteArray&, const QString&) override {}
};

// Records as recent only documents of one kind, and counts the reads of the
// list, as a controller that tidies on every read would.
class ChoosingController : public DocumentController {
 public:
  using DocumentController::DocumentController;

  // The type is recorded before the filter, so `noted` also holds documents that never reach the
  // list.
  void noteNewRecentDocument(Document* document) override {
    noted.push_back(document->fileType());
    if (document->fileType() == QLatin1String("text/plain"))
      DocumentController::noteNewRecentDocument(document);
  }
  QList<QUrl> recentDocumentUrls() const override {
    ++reads;
    return DocumentController::recentDocumentUrls();
  }

  std::vector<QString> noted;
  // Mutable because the const override recentDocumentUrls counts in it.
  mutable int reads = 0;
};

class RecentDocumentHooksTest : public ::testing::Test {
 protected:
  RecentDocumentHooksTest()
      : m_defaults(m_folder.filePath(QStringLiteral("defaults"))), m_controller(m_defaults) {
    for (const char* type : {"text/plain", "text/x-csrc"})
      m_controller.registerType(QLatin1String(type), [] { return std::make_shared<PlainDocument>(); });
  }

  QUrl file(const char* name, const QByteArray& contents) {
    QFile out(m_folder.filePath(QLatin1String(name)));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(contents);
    return QUrl::fromLocalFile(out.fileName());
  }

  void open(const QUrl& url) {
    m_controller.openDocument(url, false, [](Document* document, bool, auto) { EXPECT_TRUE(document); });
  }

  // Members are built in this order: the folder must exist before m_defaults takes a path in it,
  // and m_defaults before the controller that is given it.
  QTemporaryDir m_folder;
  platform::UserDefaults m_defaults;
  ChoosingController m_controller;
};

TEST_F(RecentDocumentHooksTest, TheSubclassDecidesWhichOpenedDocumentsAreRecent) {
  const QUrl text = file("notes.txt", "a\n");
  const QUrl source = file("main.c", "int main(void) { return 0; }\n");
  open(text);
  open(source);
  open(text);  // already open: not noted again
  EXPECT_EQ(m_controller.noted,
            (std::vector<QString>{QStringLiteral("text/plain"), QStringLiteral("text/x-csrc")}));
  const int readsBefore = m_controller.reads;
  EXPECT_EQ(m_controller.recentDocumentUrls(), QList<QUrl>{text});
  EXPECT_GT(m_controller.reads, readsBefore);
}

TEST_F(RecentDocumentHooksTest, ClearingAnnouncesItselfOnceTheListIsEmpty) {
  open(file("notes.txt", "a\n"));
  QSignalSpy changed(&m_controller, &DocumentController::recentDocumentsChanged);
  QSignalSpy cleared(&m_controller, &DocumentController::recentDocumentsCleared);
  // Starts non-empty, so an empty list at the end proves that the slot ran and read an already
  // cleared list.
  QList<QUrl> listWhenCleared{QUrl(QStringLiteral("file:///not-read"))};
  QObject::connect(&m_controller, &DocumentController::recentDocumentsCleared,
                   [&] { listWhenCleared = m_controller.recentDocumentUrls(); });
  m_controller.clearRecentDocuments();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(cleared.count(), 1);
  EXPECT_TRUE(listWhenCleared.isEmpty());
}

}  // namespace
