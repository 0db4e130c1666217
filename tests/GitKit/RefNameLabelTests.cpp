/*
 * Checks which reference names a RefNameLabel shows for a commit, when it hides, and how its text
 * colour is blended. The fixture builds a real git repository, opens it as a document and attaches
 * a window, through which the labels reach the document's references. References load
 * asynchronously, so a test that changes the repository refreshes the document and pumps the main
 * loop until the manager has caught up before it sets a label's commit. The colour test needs no
 * repository and works on bare widgets.
 */
#include "GitCore/repository/ReferenceManager.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/references/RefNameLabel.h"
#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QApplication>

using namespace vantry;
using namespace vantry::test;
using Kind = RefNameLabel::Kind;

namespace {

// Separates the names in a label; U+2002 is a different character from the ordinary space, so a
// plain " " would not compare equal.
const QString kEnSpace = QString(QChar(0x2002));

// A repository whose HEAD (main) also carries "topic", the tag v1 and the
// remote-tracking branch origin/main; its first commit has only "alpha".
class RefNameLabelTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    first = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("one\n"), QStringLiteral("one"));
    second = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("two\n"), QStringLiteral("two"));
    repo.git({QStringLiteral("branch"), QStringLiteral("topic")});
    repo.git({QStringLiteral("branch"), QStringLiteral("alpha"), first});
    repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    // Writes the remote-tracking ref directly, so no remote has to be set up or fetched from.
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), second});
    document = openDocument(repo);
    // Waits for each kind of reference the tests read, as the manager itself may not exist at
    // first. A timeout is fatal here, and GoogleTest then skips the test body.
    ASSERT_TRUE(pumpMainUntil([&] {
      const auto references = document->repositoryController()->referenceManager();
      return references && references->state().headCommit && !references->tags(oid(second)).isEmpty() &&
             !references->remoteBranches(oid(second)).isEmpty() &&
             !references->localBranches(oid(first)).isEmpty();
    }));
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // Taken before the controller is moved into the document; `window` is a borrowed pointer.
    window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
  }

  // `sha` must be a valid object id, because the optional is dereferenced directly.
  static OID oid(const QString& sha) { return *OID::fromRawValue(sha); }

  // Members are destroyed in reverse order, so the fixture drops its hold on the document before
  // the repository goes.
  GitRepo repo;
  QString first;
  QString second;
  std::shared_ptr<RepositoryDocument> document;
  RepositoryWindow* window = nullptr;
};

}  // namespace

TEST_F(RefNameLabelTest, NamesTheReferencesOfItsKindAtTheCommit) {
  struct Case {
    const char* name;
    Kind kind;
    QString commit;
    QString text;
  };
  const std::vector<Case> cases = {
      {"HEAD first, then the local branches", Kind::localBranch, second,
       QStringLiteral("HEAD") + kEnSpace + QStringLiteral("main") + kEnSpace + QStringLiteral("topic")},
      {"a local branch away from HEAD", Kind::localBranch, first, QStringLiteral("alpha")},
      {"remote-tracking with its remote, no HEAD", Kind::remoteBranch, second, QStringLiteral("origin/main")},
      {"tags", Kind::tag, second, QStringLiteral("v1")},
      {"no tag there", Kind::tag, first, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = new RefNameLabel(c.kind, window);
    label->setOid(oid(c.commit));
    EXPECT_EQ(label->text(), c.text);
    // isHidden() reads the label's own flag. The window is not shown in this test, so isVisible()
    // would be false in every case.
    EXPECT_EQ(label->isHidden(), c.text.isEmpty());
    delete label;
  }
}

TEST_F(RefNameLabelTest, ADetachedHeadIsNamedOnItsOwn) {
  repo.git({QStringLiteral("checkout"), QStringLiteral("--detach"), QStringLiteral("-q"), first});
  repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("alpha")});
  document->refresh(RefreshTrigger::manual);
  const auto references = document->repositoryController()->referenceManager();
  // Both changes must have arrived: with alpha still listed at this commit, the label would name
  // it after HEAD.
  ASSERT_TRUE(pumpMainUntil([&] {
    return references->state().headCommit && references->state().headCommit->oid() == oid(first) &&
           references->localBranches(oid(first)).isEmpty();
  }));
  RefNameLabel label(Kind::localBranch, window);
  label.setOid(oid(first));
  EXPECT_EQ(label.text(), QStringLiteral("HEAD"));
  EXPECT_FALSE(label.isHidden());
}

TEST_F(RefNameLabelTest, OutsideARepositoryWindowTheTextEmptiesAndVisibilityStays) {
  RefNameLabel label(Kind::tag);
  // Shown explicitly first, so the check below can tell that an empty text does not hide the label
  // here, unlike inside a repository window.
  label.show();
  label.setOid(oid(second));
  EXPECT_TRUE(label.text().isEmpty());
  EXPECT_FALSE(label.isHidden());
  label.setOid(std::nullopt);
  EXPECT_TRUE(label.text().isEmpty());

  // Moved into the window it names what is there.
  label.setParent(window);
  // Changing the parent takes the label to the window, and setting the commit again makes it look
  // up the names there.
  label.setOid(oid(second));
  EXPECT_EQ(label.text(), QStringLiteral("v1"));
}

TEST(RefNameLabel, TheTextColourFollowsSelectionAndEmphasis) {
  RefNameLabel label(Kind::tag);
  const QColor base = label.baseColor();
  EXPECT_NE(base, platform::ui::SystemColors::color(platform::ui::SystemColor::systemOrange, false));
  struct Case {
    const char* name;
    bool selected;
    bool emphasizedCell;
    QColor target;
  };
  // These labels are never shown, so selection alone keeps the blend with black; an emphasized
  // cell switches to white without needing focus.
  const std::vector<Case> cases = {
      {"plain, light", false, false, Qt::black},
      {"selected in a window that is not key", true, false, Qt::black},
      {"emphasized cell", false, true, Qt::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label.setSelected(c.selected);
    label.setCellEmphasized(c.emphasizedCell);
    EXPECT_EQ(label.textColor(), ColourwayShades::blend(base, c.target, 0.25));
  }

  // Selected in the active window with the focus on it.
  QWidget window;
  auto* focused = new RefNameLabel(Kind::localBranch, &window);
  focused->setFocusPolicy(Qt::StrongFocus);
  window.show();
  QApplication::setActiveWindow(&window);
  focused->setFocus();
  // Activation and focus arrive through events, so both are awaited before the label is selected.
  // Together with the selection they change the blend from a quarter of black to 0.6125 of white.
  ASSERT_TRUE(pumpMainUntil([&] { return window.isActiveWindow() && focused->hasFocus(); }));
  focused->setSelected(true);
  EXPECT_EQ(focused->textColor(), ColourwayShades::blend(focused->baseColor(), Qt::white, 0.6125));
}
