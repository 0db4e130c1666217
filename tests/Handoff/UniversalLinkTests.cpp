/*
 * Builds merge and diff links, reads them back, and checks which repository and document a URL
 * stands for. The link tests work on URLs alone: mergeLink or diffLink makes one, and the
 * component readers must return what went in, in some tests after the URL has been written out as
 * text and parsed again by link(). A further test reads callback items from the query of a merge
 * link. The last test needs the file system: it writes session metadata into a temporary folder
 * and replaces it halfway, so its steps depend on their order.
 */
#include "handoff/DiffToolMetaData.h"
#include "handoff/MergeToolCallbackData.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/MetadataFile.h"
#include "handoff/UniversalLink.h"
#include "platform/FileUrl.h"
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

const QString kHost = QString::fromLatin1(kUniversalLinkHost);

// StrictMode makes QUrl reject malformed text instead of repairing it as its default mode does, so
// a link that was escaped badly shows up as a failure and is not quietly corrected.
QUrl link(const QString& text) { return QUrl(text, QUrl::StrictMode); }

TEST(UniversalLink, MergeLinkShape) {
  const auto url = mergeLink(QStringLiteral("/Users/me/repo/a.txt"), QStringLiteral("/Users/me/repo"));
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), QStringLiteral("https"));
  EXPECT_EQ(url->host(), kHost);
  // The double slash is intended: one slash ends the kind "/merge/", the next is the first
  // character of the absolute path, which is kept whole.
  EXPECT_EQ(url->path(), QStringLiteral("/merge//Users/me/repo/a.txt"));
  EXPECT_EQ(url->query(), QStringLiteral("repo=/Users/me/repo"));
  EXPECT_TRUE(isMergeLink(*url));
  EXPECT_FALSE(isDiffLink(*url));
  const auto parts = mergeLinkComponents(*url);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->file, QUrl::fromLocalFile(QStringLiteral("/Users/me/repo/a.txt")));
  EXPECT_EQ(parts->repository, QUrl::fromLocalFile(QStringLiteral("/Users/me/repo")));
  // The repository can also be given as a file URL, and its trailing slash is dropped: "/r/" is
  // written as "repo=/r".
  EXPECT_EQ(mergeLink(QStringLiteral("/r/a"), QUrl::fromLocalFile(QStringLiteral("/r/")))->query(),
            QStringLiteral("repo=/r"));
}

TEST(UniversalLink, PathsAndValuesSurviveTheRoundTrip) {
  // Each name holds characters that mean something in a URL. A bare "#" or "?" would end the path,
  // and "&" or "=" would split a query item. The "%20" here is literal text, so its percent sign
  // has to be escaped itself or it would come back as a space, and "+" has to stay a plus.
  const QStringList names = {
      QStringLiteral("/tmp/with space/a b.txt"),
      QStringLiteral("/tmp/hash#tag.txt"),
      QStringLiteral("/tmp/what?.txt"),
      QStringLiteral("/tmp/a&b=c.txt"),
      QStringLiteral("/tmp/plus+percent%20.txt"),
      QStringLiteral("/tmp/Ünïcødé/日本.txt"),
      QStringLiteral("/tmp/semi;colon,@:!'()*.txt"),
  };
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    // The "-repo" suffix keeps the two values different, so a reader that mixed up file and
    // repository would fail.
    const auto merge = mergeLink(name, name + QStringLiteral("-repo"));
    ASSERT_TRUE(merge.has_value());
    // Going through the encoded text matters: components read straight from the QUrl that was just
    // built would not show whether the written link can be parsed again.
    const QUrl reread = link(merge->toString(QUrl::FullyEncoded));
    const auto parts = mergeLinkComponents(reread);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->file.toLocalFile(), name);
    EXPECT_EQ(parts->repository.toLocalFile(), name + QStringLiteral("-repo"));

    // Drops the five characters of "/tmp/", so "/tmp/a&b=c.txt" gives "a&b=c.txt", which then
    // serves as revision and as path in the query.
    const QString relative = name.mid(5);
    // The null string at the end checks that a path without text keeps its place in the list: two
    // paths go in and two must come out.
    const auto diff = diffLink(name, relative, relative + QStringLiteral("~1"), {relative, QString()});
    ASSERT_TRUE(diff.has_value());
    const auto diffParts = diffLinkComponents(link(diff->toString(QUrl::FullyEncoded)));
    ASSERT_TRUE(diffParts.has_value());
    EXPECT_EQ(diffParts->repository.toLocalFile(), name);
    EXPECT_EQ(diffParts->revspecA, relative);
    EXPECT_EQ(diffParts->revspecB, relative + QStringLiteral("~1"));
    EXPECT_EQ(diffParts->paths, (QStringList{relative, QString()}));
  }
}

// Every path that a link or a session names becomes a file URL without a
// host: a leading "//" is part of the path, never a host name.
TEST(UniversalLink, PathsBecomeFileUrlsWithoutAHost) {
  const QStringList paths = {
      QStringLiteral("//srv/repo"),      QStringLiteral("///three/slashes"), QStringLiteral("/with space/r"),
      QStringLiteral("/per%20cent/r"),   QStringLiteral("/hash#tag/r"),      QStringLiteral("/what?/r"),
      QStringLiteral("/Ünïcødé/日本/r"),
  };
  // An ASSERT inside this lambda returns from the lambda alone, so after a missing URL the caller
  // still goes on to its next check. The lambda has to return void for ASSERT to compile.
  auto expectPath = [](const std::optional<QUrl>& url, const QString& path) {
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->isValid());
    EXPECT_TRUE(url->isLocalFile());
    EXPECT_TRUE(url->host().isEmpty()) << url->host().toStdString();
    EXPECT_EQ(url->path(QUrl::FullyDecoded).toStdString(), path.toStdString());
    EXPECT_EQ(url->toLocalFile().toStdString(), path.toStdString());
    EXPECT_EQ(QUrl(url->toString(QUrl::FullyEncoded), QUrl::StrictMode), *url);
  };
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    expectPath(platform::fileUrl(path), path);

    const auto merge = mergeLink(path + QStringLiteral("/f.txt"), path);
    ASSERT_TRUE(merge.has_value());
    const QUrl reread = link(merge->toString(QUrl::FullyEncoded));
    const auto parts = mergeLinkComponents(reread);
    ASSERT_TRUE(parts.has_value());
    expectPath(parts->repository, path);
    expectPath(repositoryURLForRequest(reread), path);

    QUrl repoUrl;
    repoUrl.setScheme(QStringLiteral("repo"));
    repoUrl.setAuthority(QStringLiteral(""));
    // DecodedMode takes the path literally: the "%20" in "/per%20cent/r" stays three characters
    // and is not read as an escaped space.
    repoUrl.setPath(path, QUrl::DecodedMode);
    expectPath(repositoryURLForRequest(repoUrl), path);
    expectPath(documentRepositoryURL(repoUrl), path);
  }
  EXPECT_EQ(platform::fileUrl(QStringLiteral("/a/b")), QUrl::fromLocalFile(QStringLiteral("/a/b")));
  // A relative path is not made absolute on the way.
  EXPECT_EQ(platform::fileUrl(QStringLiteral("relative/x")).toLocalFile(), QStringLiteral("relative/x"));
}

TEST(UniversalLink, DiffLinkItems) {
  const auto url = diffLink(QStringLiteral("/r"), QStringLiteral("main"), std::nullopt,
                            {QStringLiteral("a.txt"), QStringLiteral("dir/b c.txt")});
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->path(), QStringLiteral("/diff//r"));
  // A revision that is not set is still written, as a bare name without "=", and reads back as not
  // set. Paths are numbered from 0, and in their values the slash stays while the space is
  // escaped.
  EXPECT_EQ(url->query(QUrl::FullyEncoded),
            QStringLiteral("revspecA=main&revspecB&path_0=a.txt&path_1=dir/b%20c.txt"));
  const auto parts = diffLinkComponents(*url);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->revspecA, QStringLiteral("main"));
  EXPECT_FALSE(parts->revspecB.has_value());
  EXPECT_FALSE(parts->separated);
  // The separated flag and a path that happens to be called "separated" must not be confused: the
  // flag is set and the path is still listed.
  const auto separated = diffLink(QStringLiteral("/r"), QStringLiteral("main"), std::nullopt,
                                  {QStringLiteral("separated")}, true);
  ASSERT_TRUE(separated.has_value());
  const auto separatedParts = diffLinkComponents(*separated);
  ASSERT_TRUE(separatedParts.has_value());
  EXPECT_TRUE(separatedParts->separated);
  EXPECT_EQ(separatedParts->paths, QStringList{QStringLiteral("separated")}) << "a path of that name";

  struct Case {
    const char* name;
    QString text;
    QStringList paths;
    // Whether revspecB is expected to be set; none of the cases sets revspecA.
    bool revisions;
  };
  const QString base = QStringLiteral("https://") + kHost + QStringLiteral("/diff//r");
  // Paths are collected from path_0 upwards until an index is missing, wherever the items stand in
  // the query: with path_0 and path_2 the list is just "a". The index has to be spelt exactly.
  // "01", "+1" and " 1" would all pass a lenient conversion to the number 1, yet none of them may
  // supply path_1.
  const std::vector<Case> cases = {
      {"gap in numbering", base + QStringLiteral("?path_0=a&path_2=c"), {QStringLiteral("a")}, false},
      {"bare path item", base + QStringLiteral("?path_0"), {QString()}, false},
      {"order does not matter",
       base + QStringLiteral("?path_1=b&revspecB=x&path_0=a"),
       {QStringLiteral("a"), QStringLiteral("b")},
       true},
      {"no query", base, {}, false},
      {"first of a repeated name", base + QStringLiteral("?path_0=a&path_0=b"), {QStringLiteral("a")}, false},
      {"names that only look like an index",
       base + QStringLiteral("?path_0=a&path_01=b&path_+1=c&path_1x=d&path_%201=e"),
       {QStringLiteral("a")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto components = diffLinkComponents(link(c.text));
    ASSERT_TRUE(components.has_value());
    EXPECT_EQ(components->repository, QUrl::fromLocalFile(QStringLiteral("/r")));
    EXPECT_EQ(components->paths, c.paths);
    EXPECT_EQ(components->revspecB.has_value(), c.revisions);
    EXPECT_FALSE(components->revspecA.has_value());
  }
}

TEST(UniversalLink, RecognisingLinks) {
  struct Case {
    const char* name;
    QString text;
    bool isLink;
    bool isMerge;
  };
  // Being a link depends on scheme and host, being a merge link also on the first part of the
  // path. So an unknown kind on the right host is still a link, and "/merge" with nothing behind
  // it is still a merge link.
  const std::vector<Case> cases = {
      {"merge link", QStringLiteral("https://%1/merge//a?repo=/").arg(kHost), true, true},
      {"nothing after the kind", QStringLiteral("https://%1/merge").arg(kHost), true, true},
      {"other kind", QStringLiteral("https://%1/other//a").arg(kHost), true, false},
      {"other host", QStringLiteral("https://example.com/merge//a"), false, false},
      {"other scheme", QStringLiteral("http://%1/merge//a").arg(kHost), false, false},
      {"file URL", QStringLiteral("file:///merge/a"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isUniversalLink(link(c.text)), c.isLink);
    EXPECT_EQ(isMergeLink(link(c.text)), c.isMerge);
  }
  // With nothing after the kind the path is the root, not an empty string.
  EXPECT_EQ(universalLinkPath(link(QStringLiteral("https://%1/merge").arg(kHost))), QStringLiteral("/"));
  // The repo item is required: without it a merge link gives neither components nor a repository,
  // although it is still recognised by its kind.
  const QUrl withoutRepo = link(QStringLiteral("https://%1/merge//a?other=1").arg(kHost));
  EXPECT_FALSE(mergeLinkComponents(withoutRepo).has_value());
  EXPECT_FALSE(repositoryURLForRequest(withoutRepo).has_value());
}

TEST(MergeToolCallbackData, ReadsCallbackItems) {
  struct Case {
    const char* name;
    QString query;
    bool present;
    std::optional<QString> url;
    QString bundleID;
  };
  // The callback item decides whether there is any data: a bundle alone gives none. An empty
  // callback counts as present but has no URL. One with a file scheme or with no scheme discards
  // the whole data, not just the URL.
  const std::vector<Case> cases = {
      {"web callback", QStringLiteral("callback=https%3A%2F%2Fexample.com%2Fdone"), true,
       QStringLiteral("https://example.com/done"), QString()},
      {"app scheme and bundle", QStringLiteral("callback=editor%3A%2F%2Fback&bundleID=com.example.editor"),
       true, QStringLiteral("editor://back"), QStringLiteral("com.example.editor")},
      {"empty callback with bundle", QStringLiteral("callback=&bundleID=com.example.editor"), true,
       std::nullopt, QStringLiteral("com.example.editor")},
      {"file callback", QStringLiteral("callback=file%3A%2F%2F%2Fetc%2Fpasswd"), false, std::nullopt,
       QString()},
      {"callback without scheme", QStringLiteral("callback=relative"), false, std::nullopt, QString()},
      {"bundle only", QStringLiteral("bundleID=com.example.editor"), false, std::nullopt, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data =
        MergeToolCallbackData::fromUrl(link(QStringLiteral("https://%1/merge//a?").arg(kHost) + c.query));
    ASSERT_EQ(data.has_value(), c.present);
    // Cases that expect no data end here, as the optional must not be dereferenced.
    if (!data) continue;
    EXPECT_EQ(data->url() ? std::optional<QString>(data->url()->toString()) : std::nullopt, c.url);
    EXPECT_EQ(data->bundleID(), c.bundleID);
  }
}

TEST(UniversalLink, RequestRepositoryAndDocumentUrls) {
  HandoffSandbox sandbox;
  QTemporaryDir folder;
  // Resolved first because documentRepositoryURL answers with the links in the folder resolved; if
  // the temporary folder itself lay behind a link, the expected paths would not match.
  const QString root = QFileInfo(folder.path()).canonicalFilePath();
  const QString repo = root + QStringLiteral("/repo");
  const QString other = root + QStringLiteral("/other");
  QDir().mkpath(repo);
  QDir().mkpath(other);
  const QString session = root + QStringLiteral("/session");
  QDir().mkpath(session);
  // The session folder gets both kinds of metadata, naming different repositories: the merge one
  // `other`, the diff one `repo`. The answer therefore shows which of them was read.
  MetadataFile::writeAtomically(
      session + QStringLiteral("/.vantry-mergetool"),
      MetadataFile::encode(MergeToolMetaData(other, other + QStringLiteral("/m.txt"), session).toJson()));
  const DiffToolMetaData difftool(DifftoolOptions(repo, 1, std::nullopt, std::nullopt,
                                                  QStringLiteral("/dev/null"), QStringLiteral("/dev/null"),
                                                  repo + QStringLiteral("/x"), false, false, false, false));
  MetadataFile::writeAtomically(session + QStringLiteral("/.vantry-difftool"),
                                MetadataFile::encode(difftool.toJson()));
  const QUrl sessionUrl = QUrl::fromLocalFile(session);

  EXPECT_EQ(repositoryURLForRequest(sessionUrl), QUrl::fromLocalFile(repo)) << "difftool metadata first";
  // For the same folder the document is the file to merge, so the two functions may answer from
  // different metadata.
  EXPECT_EQ(documentRepositoryURL(sessionUrl), QUrl::fromLocalFile(other + QStringLiteral("/m.txt")));
  EXPECT_EQ(mergeLinkForSessionFolder(sessionUrl), *mergeLink(other + QStringLiteral("/m.txt"), other));

  // A file to merge that is a link is the document itself, in its folder
  // with the links resolved.
  const QString linkedFolder = root + QStringLiteral("/linked");
  ASSERT_TRUE(QFile::link(other, linkedFolder));
  ASSERT_TRUE(QFile::link(QStringLiteral("m.txt"), other + QStringLiteral("/link.txt")));
  // The diff metadata is now unreadable, and the document must still be found through the merge
  // metadata written next.
  MetadataFile::writeAtomically(session + QStringLiteral("/.vantry-difftool"), "not JSON");
  MetadataFile::writeAtomically(
      session + QStringLiteral("/.vantry-mergetool"),
      MetadataFile::encode(
          MergeToolMetaData(other, linkedFolder + QStringLiteral("/link.txt"), session).toJson()));
  // "linked/link.txt" becomes "other/link.txt": the folder link is followed, the link at the end
  // is not. Following that one too would give "other/m.txt".
  EXPECT_EQ(documentRepositoryURL(sessionUrl), QUrl::fromLocalFile(other + QStringLiteral("/link.txt")));

  const QUrl merge = *mergeLink(QStringLiteral("/w/f.txt"), QStringLiteral("/w"));
  EXPECT_EQ(repositoryURLForRequest(merge), QUrl::fromLocalFile(QStringLiteral("/w")));
  EXPECT_EQ(documentRepositoryURL(merge), QUrl::fromLocalFile(QStringLiteral("/w/f.txt")));
  // A diff link without revisions or paths still names its repository, and that is its document as
  // well; for a merge link the two differ.
  const QUrl diff = *diffLink(QStringLiteral("/d"), std::nullopt, std::nullopt, {});
  EXPECT_EQ(repositoryURLForRequest(diff), QUrl::fromLocalFile(QStringLiteral("/d")));
  EXPECT_EQ(documentRepositoryURL(diff), QUrl::fromLocalFile(QStringLiteral("/d")));
  // QUrl lowercases the scheme while parsing, so "REPO" is treated like "repo".
  EXPECT_EQ(repositoryURLForRequest(link(QStringLiteral("REPO:///x/y"))),
            QUrl::fromLocalFile(QStringLiteral("/x/y")));
  const QUrl plain = QUrl::fromLocalFile(QStringLiteral("/plain"));
  // A file URL that is neither a link nor a session folder comes back unchanged from both
  // functions.
  EXPECT_EQ(repositoryURLForRequest(plain), plain);
  EXPECT_EQ(mergeLinkForSessionFolder(plain), plain);
}

}  // namespace
