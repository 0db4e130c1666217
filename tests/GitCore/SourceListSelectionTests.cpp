/*
 * Checks how a selected item becomes a set of commits to walk and back again:
 * SelectedSourceItem::source names the references, Source::resolve finds the item for a source,
 * and Source::push feeds a RevWalk. The first test adds configuration to one repository as it
 * goes, so the order of its steps decides what each check sees. The second compares values and
 * needs no repository.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/SelectedSourceItem.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(SourceListSelection, SourcesOfSelections) {
  test::GitRepo repo;
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  // Creates the remote-tracking reference directly, so no fetch is needed.
  repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), first});
  const auto repository = Repository::make(repo.url(), false);
  const Branch main(repository, QStringLiteral("main"), false);

  // Asks for the upstream too, but none is configured yet, so only the branch itself comes back.
  EXPECT_EQ(SelectedSourceItem(main).source(repository, true),
            Source::referenceNames({QStringLiteral("refs/heads/main")}));
  // libgit2 finds an upstream from the branch's remote and merge settings plus a fetch rule that
  // maps refs/heads/main to refs/remotes/origin/main. The URL is not contacted.
  repo.git({QStringLiteral("config"), QStringLiteral("branch.main.remote"), QStringLiteral("origin")});
  repo.git(
      {QStringLiteral("config"), QStringLiteral("branch.main.merge"), QStringLiteral("refs/heads/main")});
  repo.git({QStringLiteral("config"), QStringLiteral("remote.origin.url"), QStringLiteral("/nowhere")});
  repo.git({QStringLiteral("config"), QStringLiteral("remote.origin.fetch"),
            QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
  EXPECT_EQ(SelectedSourceItem(main).source(repository, true),
            Source::referenceNames(
                {QStringLiteral("refs/heads/main"), QStringLiteral("refs/remotes/origin/main")}));
  EXPECT_EQ(SelectedSourceItem(main).source(repository, false),
            Source::referenceNames({QStringLiteral("refs/heads/main")}));
  EXPECT_EQ(SelectedSourceItem(SelectedSourceItem::MergeHeads{}).source(repository, false),
            Source::referenceNames({QStringLiteral("HEAD"), QStringLiteral("ORIG_HEAD")}));
  auto filter =
      std::make_shared<CommitFilter>(Source::allBranchesAndTags(), QStringList{QStringLiteral("a.txt")});
  // A search yields the source its filter was built with; the path a.txt plays no part.
  EXPECT_EQ(SelectedSourceItem(SelectedSourceItem::Search{filter}).source(repository, false),
            Source::allBranchesAndTags());

  const std::optional<SelectedSourceItem> resolved =
      Source::referenceNames({QStringLiteral("refs/remotes/origin/main")}).resolve(repository);
  ASSERT_TRUE(resolved);
  ASSERT_TRUE(std::holds_alternative<Branch>(resolved->value()));
  EXPECT_EQ(std::get<Branch>(resolved->value()).name(), QStringLiteral("origin/main"));
  EXPECT_TRUE(std::get<Branch>(resolved->value()).isRemote());
  // An id that names no object resolves to nothing.
  EXPECT_FALSE(Source::oids({OID::zero()}).resolve(repository));
  EXPECT_TRUE(std::holds_alternative<SelectedSourceItem::None>(
      Source::allBranchesAndTags().resolve(repository)->value()));

  test::LogCapture log;
  RevWalk walk(repository);
  // The missing id is logged as the single libgit2 error, and the real commit after it adds none.
  Source::oids({OID::zero(), *OID::fromRawValue(first)}).push(walk);
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}

TEST(SourceListSelection, Equality) {
  const auto a = *OID::fromRawValue(QString(40, QLatin1Char('a')));
  const auto b = *OID::fromRawValue(QString(40, QLatin1Char('b')));
  // The order of the ids counts.
  EXPECT_FALSE(Source::oids({a, b}) == Source::oids({b, a}));
  // The remote flag does not count when branch selections are compared.
  EXPECT_EQ(SelectedSourceItem(Branch(nullptr, QStringLiteral("x"), false)),
            SelectedSourceItem(Branch(nullptr, QStringLiteral("x"), true)));
  // Two separate filter objects with equal contents must compare equal, so comparing pointers
  // would not do.
  auto one = std::make_shared<CommitFilter>(Source::oids({a}), QStringList{QStringLiteral("p")});
  auto two = std::make_shared<CommitFilter>(Source::oids({a}), QStringList{QStringLiteral("p")});
  EXPECT_EQ(SelectedSourceItem(SelectedSourceItem::Search{one}),
            SelectedSourceItem(SelectedSourceItem::Search{two}));
  EXPECT_FALSE(SelectedSourceItem(SelectedSourceItem::Search{}) ==
               SelectedSourceItem(SelectedSourceItem::Search{one}));
  EXPECT_TRUE(SelectedSourceItem::fromObject(QStringLiteral("Search")).isSearch());
  // A value of an unexpected type falls back to None.
  EXPECT_TRUE(std::holds_alternative<SelectedSourceItem::None>(SelectedSourceItem::fromObject(42).value()));
}
