// The folder chooser, opened from the main window's browse button and driven while it is
// shown modally: what OK writes into the main window's Label1, and what Cancel leaves.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "AppTestSupport.h"
#include "app/DirTree.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "app/SetPath.h"
#include "platform/Drives.h"
#include "platform/WinPath.h"

namespace pellorin::test {
namespace {

// Hands the path back so that a member initializer can make the folder and keep its name in one
// expression.
std::string Made(const std::string& folder) {
  MakeDirs(folder);
  return folder;
}

// The Windows path of a host folder on drive Z:, the host's root.
QString OnDriveZ(const std::string& hostFolder) {
  // Only the separators change, and the drive goes in front: /tmp/a/Data becomes Z:\tmp\a\Data.
  return QStringLiteral("Z:") + QString::fromStdString(hostFolder).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The members are built in the order they are declared and the forms rely on it: the application
// first, then the prefix and the installed folder, and only then the forms that read them. They
// are destroyed in reverse, so the forms go while the folders still exist.
class SetPathTest : public ::testing::Test {
protected:
  QApplication& app_ = TestApp();
  Watchdog watchdog_;
  // In a raw string the doubled backslashes stay doubled, which is how a Wine registry file
  // escapes them; the value reads C:\Games\Quiveran\.
  FakePrefix prefix_{R"("workpath"="C:\\Games\\Quiveran\\")"};
  // There before the tree first lists drive C.
  const std::string installed_ = Made(prefix_.DriveC() + "/Games/Quiveran");
  TempDir kit_;
  TempDir folders_;
  ApplicationForms forms_{kit_ / "Pellorin"};
  ModalDriver driver_;

  // Presses the browse button; while the chooser is shown, act runs once on it and then the
  // chooser's button `close` is clicked. Returns what Edit1 showed when the chooser opened.
  QString Browse(const std::function<void(TSetPathForm&)>& act, QPushButton* TSetPathForm::*close) {
    QString shown;
    int showings = 0;
    // The handler refers to locals of this call, so it is set just before the click and taken away
    // right after it.
    driver_.onOtherModal = [&](QWidget& modal) {
      // A failed ASSERT leaves only this lambda, before showings is counted, so the check for one
      // showing fails as well.
      ASSERT_EQ(&modal, SetPathForm);
      ++showings;
      shown = SetPathForm->Edit1->text();
      act(*SetPathForm);
      (SetPathForm->*close)->click();
    };
    // The click returns only once the chooser has closed again, so the handler has already run
    // when the next line is reached.
    MainForm->BitBtn1->click();
    driver_.onOtherModal = nullptr;
    EXPECT_EQ(showings, 1);
    EXPECT_FALSE(SetPathForm->isVisible());
    return shown;
  }

  // Selects the folder or drive in the tree, as a click on it would.
  static void Pick(TSetPathForm& form, const QString& path) {
    // A path the tree doesn't have ends Pick here with a failure, and the caller goes on with the
    // selection as it was.
    const QModelIndex index = form.LsDirTree211->IndexOf(path);
    ASSERT_TRUE(index.isValid()) << path.toStdString();
    form.LsDirTree211->setCurrentIndex(index);
  }
};

// The separator added follows the text: a backslash for D:\Quiveran, a slash for /games/quiveran,
// and kPathSeparator where the text holds neither, as with "no such" or an empty box. A text
// already ending in either kind is left alone.
TEST_F(SetPathTest, OkAppendsTheTextsOwnSeparatorUnlessItEndsInOne) {
  MakeDirs(folders_ / "Data");
  const QString onZ = OnDriveZ(folders_ / "Data");
  // The returned function keeps just the pointer, which is enough because the texts passed in are
  // string literals.
  auto typed = [](const char* text) {
    return [text](TSetPathForm& form) { form.Edit1->setText(QString::fromUtf8(text)); };
  };
  struct Case {
    const char* what;
    std::function<void(TSetPathForm&)> act;
    QString label;
  };
  const Case cases[] = {
      {"unchanged: the folder already ends in a backslash", [](TSetPathForm&) {}, QStringLiteral("C:\\Games\\Quiveran\\")},
      {"a text that ends in a slash", typed("C:/Games/"), QStringLiteral("C:/Games/")},
      {"a Windows text without a separator at its end", typed("D:\\Quiveran"), QStringLiteral("D:\\Quiveran\\")},
      {"a host path without one", typed("/games/quiveran"), QStringLiteral("/games/quiveran/")},
      {"a folder picked in the tree", [](TSetPathForm& form) { Pick(form, QStringLiteral("C:\\Games\\Quiveran")); },
       QStringLiteral("C:\\Games\\Quiveran\\")},
      {"a drive picked in the tree", [](TSetPathForm& form) { Pick(form, QStringLiteral("C:\\")); },
       QStringLiteral("C:\\")},
      {"a folder of drive Z: picked in the tree", [&](TSetPathForm& form) { Pick(form, onZ); }, onZ + "\\"},
      {"an empty edit box", [](TSetPathForm& form) { form.Edit1->clear(); }, QString(QLatin1Char(kPathSeparator))},
      {"a typed path replaced by the tree's",
       [&](TSetPathForm& form) {
         // The order matters: the pick comes after the typing, so the tree's path has to replace
         // the typed one.
         form.Edit1->setText(QStringLiteral("/typed/by/hand"));
         Pick(form, QStringLiteral("C:\\Games"));
       },
       QStringLiteral("C:\\Games\\")},
      {"a typed path that names nothing", typed("no such"), QStringLiteral("no such") + QLatin1Char(kPathSeparator)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // OK in the row before has changed the label, and the chooser opens with the label's text, so
    // each row starts from the same one.
    MainForm->Label1->setText(QStringLiteral("C:\\Games\\Quiveran\\"));
    EXPECT_EQ(Browse(c.act, &TSetPathForm::Button1), QStringLiteral("C:\\Games\\Quiveran\\"));
    EXPECT_EQ(MainForm->Label1->text(), c.label);
  }
}

TEST_F(SetPathTest, TreeReportsWindowsPathsFoldersWithoutSeparatorAndDrivesWithIt) {
  Browse(
      [&](TSetPathForm& form) {
        // The lookup takes slashes, another letter case and a separator at the end; what comes
        // back has the folder's own spelling, C:\Games\Quiveran.
        Pick(form, QStringLiteral("c:/games/Quiveran/"));
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("C:\\Games\\Quiveran"));
        EXPECT_EQ(form.LsDirTree211->SelectedPath(), QStringLiteral("C:\\Games\\Quiveran"));
        Pick(form, QStringLiteral("Z:\\"));
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("Z:\\"));
      },
      &TSetPathForm::Button2);
}

// The names the tree shows below an item, once it is opened.
QStringList NamesBelow(TLsDirTree21& tree, const QModelIndex& item) {
  // A folder's rows are read when it is opened, so this must come before the count. The invalid
  // index stands for the top level.
  tree.expand(item);
  QStringList names;
  for (int row = 0; row < tree.model()->rowCount(item); ++row)
    names << tree.model()->index(row, 0, item).data().toString();
  return names;
}

TEST(DriveTree, TopLevelIsTheDrivesOfThePrefix) {
  TestApp();
  FakePrefix prefix;
  // Beside the drives, what Wine also keeps there: a device, a port, a drive with no folder.
  const std::string devices = prefix.path() + "/dosdevices/";
  std::filesystem::create_symlink("/dev/null", devices + "d::");
  std::filesystem::create_symlink("/dev/ttyS0", devices + "com1");
  std::filesystem::create_symlink("/no/such/cdrom", devices + "e:");
  MakeDirs(prefix.DriveC() + "/Games");
  MakeDirs(prefix.DriveC() + "/.hidden");
  WriteFile(prefix.DriveC() + "/file.txt", "not a folder");

  EXPECT_EQ(LogicalDrives(), (std::vector<std::string>{"C:\\", "Z:\\"}));
  TLsDirTree21 tree;
  EXPECT_EQ(NamesBelow(tree, QModelIndex()), (QStringList{QStringLiteral("C:"), QStringLiteral("Z:")}));
  // Folders only, hidden ones too, without regard to letter case.
  EXPECT_EQ(NamesBelow(tree, tree.IndexOf(QStringLiteral("C:\\"))),
            (QStringList{QStringLiteral(".hidden"), QStringLiteral("Games")}));
  EXPECT_TRUE(NamesBelow(tree, tree.IndexOf(QStringLiteral("Z:\\"))).contains(QStringLiteral("tmp")));
  // Drive E: has a link in the prefix but its target does not exist, and a host path has no place
  // in a tree of drives.
  EXPECT_FALSE(tree.IndexOf(QStringLiteral("E:\\")).isValid());
  EXPECT_FALSE(tree.IndexOf(QStringLiteral("/")).isValid());
}

TEST(DriveTree, OutsideAPrefixTheHostRootIsTheTopLevel) {
  TestApp();
  TempDir noPrefix;
  const char* old = std::getenv("WINEPREFIX");
  // A copy, because setenv may invalidate what getenv returned; afterwards the old pointer is only
  // compared with null.
  const std::string saved = old != nullptr ? old : "";
  setenv("WINEPREFIX", noPrefix.path().c_str(), 1);
  EXPECT_TRUE(LogicalDrives().empty());
  TLsDirTree21 tree;
  // Put back before the checks, so that a failed ASSERT cannot leave later tests with the wrong
  // prefix. The tree keeps the top level it was built with.
  if (old != nullptr) setenv("WINEPREFIX", saved.c_str(), 1);
  else unsetenv("WINEPREFIX");

  EXPECT_EQ(NamesBelow(tree, QModelIndex()), QStringList{QStringLiteral("/")});
  const QModelIndex tmp = tree.IndexOf(QStringLiteral("/tmp"));
  ASSERT_TRUE(tmp.isValid());
  tree.setCurrentIndex(tmp);
  EXPECT_EQ(tree.SelectedPath(), QStringLiteral("/tmp"));
  tree.setCurrentIndex(tree.IndexOf(QStringLiteral("/")));
  EXPECT_EQ(tree.SelectedPath(), QStringLiteral("/"));
}

TEST(DriveTree, AFolderClosedAndOpenedAgainIsReadAgain) {
  TestApp();
  FakePrefix prefix;
  TLsDirTree21 tree;
  const QModelIndex drive = tree.IndexOf(QStringLiteral("C:\\"));
  EXPECT_EQ(NamesBelow(tree, drive), QStringList());
  MakeDirs(prefix.DriveC() + "/Games");
  // Expanding an item that is already open does nothing, so without this the new folder would not
  // be looked for.
  tree.collapse(drive);
  EXPECT_EQ(NamesBelow(tree, drive), QStringList{QStringLiteral("Games")});
}

// The close box needs a handler of its own, since Browse can only end a showing by clicking one of
// the form's buttons.
TEST_F(SetPathTest, CancelAndTheCloseBoxLeaveTheLabelAndTheNextShowingShowsItAgain) {
  MainForm->Label1->setText(QStringLiteral("C:\\Old\\"));
  Browse([](TSetPathForm& form) { form.Edit1->setText(QStringLiteral("/typed")); }, &TSetPathForm::Button2);
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("C:\\Old\\"));

  // The close box of the title bar, as the window system sends it.
  int showings = 0;
  driver_.onOtherModal = [&](QWidget& modal) {
    ++showings;
    // The form is the same object as in the first showing, yet "/typed" is gone: the edit box is
    // filled from the label again.
    EXPECT_EQ(SetPathForm->Edit1->text(), QStringLiteral("C:\\Old\\"));
    SetPathForm->Edit1->setText(QStringLiteral("/typed again"));
    modal.windowHandle()->close();
  };
  MainForm->BitBtn1->click();
  driver_.onOtherModal = nullptr;
  EXPECT_EQ(showings, 1);
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("C:\\Old\\"));
}

TEST_F(SetPathTest, TabbingIntoTheTreeKeepsATypedPath) {
  Browse(
      [](TSetPathForm& form) {
        // The prefix has no drive E:, so this text cannot have come from the tree.
        form.Edit1->setText(QStringLiteral("E:\\typed"));
        // The focus arriving by Tab makes the tree's first item current, without selecting it.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(form.LsDirTree211->viewport(), &focusIn);
        QApplication::sendEvent(form.LsDirTree211, &focusIn);
        // Shows that the focus did make an item current; otherwise the unchanged edit box below
        // would prove nothing.
        EXPECT_TRUE(form.LsDirTree211->currentIndex().isValid());
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("E:\\typed"));
      },
      &TSetPathForm::Button1);
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("E:\\typed\\"));
}

TEST_F(SetPathTest, EscapeAndReturnInTheEditBoxPressNoButton) {
  MainForm->Label1->setText(QStringLiteral("C:\\Old\\"));
  Browse(
      [](TSetPathForm& form) {
        form.Edit1->setFocus();
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
          // A key the edit box does not take is passed on to its parents, where a dialog would
          // answer Escape with Cancel and Return with its default button.
          QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
          QApplication::sendEvent(form.Edit1, &press);
          EXPECT_TRUE(form.isVisible());
        }
      },
      &TSetPathForm::Button2);
  // Button2 closes the chooser in the end, so a changed label could only mean that Return had
  // pressed OK.
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("C:\\Old\\"));
}

}  // namespace
}  // namespace pellorin::test
