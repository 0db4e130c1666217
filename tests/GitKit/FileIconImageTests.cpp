#include "GitKit/document/FileIconImage.h"
#include "GitKit/search/FileIcons.h"
#include "platform/ui/appearance/Icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A working copy with a C file, a PNG without an extension, and a file of
// bytes no type claims.
class FileIconImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    write(S("src/main.c"), "int main(void) { return 0; }\n");
    write(S("picture"), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    write(S("blob"), QByteArray::fromHex("00ff00fe13370042"));
  }
  void write(const QString& relative, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path(relative)).path());
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QString path(const QString& relative) const { return m_folder.filePath(relative); }
  QString root() const { return m_folder.path(); }

  QTemporaryDir m_folder;
};

}  // namespace

TEST_F(FileIconImageTest, NamesComeFromTheFileThenItsNameThenTheFallback) {
  const QStringList fallback{S("fallback-a"), S("fallback-b")};
  struct Case {
    const char* name;
    QString relativePath;
    QStringList names;
  };
  const std::vector<Case> cases = {
      {"existing file, by its contents", S("picture"), {S("image-png"), S("image-x-generic")}},
      {"existing file of no known type",
       S("blob"),
       {S("application-octet-stream"), S("application-x-generic")}},
      {"missing file, by its extension", S("gone/old.md"), {S("text-markdown"), S("text-x-generic")}},
      {"missing file of no known name", S("gone/LICENCE-OLD"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileIconImage::iconNames(path(c.relativePath), fallback), c.names + fallback);
  }
}

// Each list keeps the icon it showed: the changed files show data, or a
// document without it; search shows data or a generic item; the tree shows
// data.
TEST_F(FileIconImageTest, EachListKeepsItsFallback) {
  EXPECT_EQ(FileIconImage::documentFallback(),
            (QStringList{S("application-octet-stream"), S("text-x-generic")}));
  const QString unknown = path(S("gone/notes.zzqq"));
  EXPECT_EQ(FileIcons::iconName(unknown, FileIcons::Fallback::data), S("application-octet-stream"));
  EXPECT_EQ(FileIcons::iconName(unknown, FileIcons::Fallback::genericItem), S("unknown"));
  EXPECT_EQ(FileIcons::iconName(path(S("src/main.c")), FileIcons::Fallback::genericItem), S("text-x-csrc"));

  const auto named = [](const QIcon& icon) { return icon.name(); };
  EXPECT_EQ(named(FileIconImage::icon(root(), S("gone/notes.zzqq"))),
            platform::ui::Icons::themeIcon(QStringList{S("application-octet-stream")}).first.name());
  EXPECT_EQ(named(FileIconImage::icon(root(), S("src/main.c"))),
            platform::ui::Icons::themeIcon(QStringList{S("text-x-csrc")}).first.name());
}

// A path that leads out of the repository is only looked at by its name:
// the file it would reach is never read.
TEST_F(FileIconImageTest, APathOutOfTheRepositoryIsJudgedByItsName) {
  const QString outside = root() + S("-outside");
  ASSERT_TRUE(QDir().mkpath(outside));
  QFile png(outside + S("/shot"));
  ASSERT_TRUE(png.open(QIODevice::WriteOnly));
  png.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
  png.close();
  const QString relative = S("../") + QFileInfo(outside).fileName() + S("/shot");
  const QString shown = FileIconImage::icon(root(), relative).name();
  EXPECT_EQ(shown, platform::ui::Icons::themeIcon(FileIconImage::documentFallback()).first.name());
  EXPECT_NE(shown,
            platform::ui::Icons::themeIcon(QStringList{S("image-png"), S("image-x-generic")}).first.name());
  QDir(outside).removeRecursively();
}
