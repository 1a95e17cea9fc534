// The folder chooser, opened from the main window's browse button and driven while it is
// shown modally: what OK writes into the main window's Label1, and what Cancel leaves.
#include <QFileSystemModel>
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

namespace pellorin::test {
namespace {

class SetPathTest : public ::testing::Test {
protected:
  QApplication& app_ = TestApp();
  Watchdog watchdog_;
  FakePrefix prefix_{R"("workpath"="C:\\Games\\Quiveran\\")"};
  TempDir kit_;
  TempDir folders_;
  ApplicationForms forms_{kit_ / "Pellorin"};
  ModalDriver driver_;

  // Presses the browse button; while the chooser is shown, act runs once on it and then the
  // chooser's button `close` is clicked. Returns what Edit1 showed when the chooser opened.
  QString Browse(const std::function<void(TSetPathForm&)>& act, QPushButton* TSetPathForm::* close) {
    QString shown;
    int showings = 0;
    driver_.onOtherModal = [&](QWidget& modal) {
      ASSERT_EQ(&modal, SetPathForm);
      ++showings;
      shown = SetPathForm->Edit1->text();
      act(*SetPathForm);
      (SetPathForm->*close)->click();
    };
    MainForm->BitBtn1->click();
    driver_.onOtherModal = nullptr;
    EXPECT_EQ(showings, 1);
    EXPECT_FALSE(SetPathForm->isVisible());
    return shown;
  }

  static void Pick(TSetPathForm& form, const QString& path) {
    auto* model = qobject_cast<QFileSystemModel*>(form.LsDirTree211->model());
    const QModelIndex index = model->index(path);
    ASSERT_TRUE(index.isValid()) << path.toStdString();
    form.LsDirTree211->setCurrentIndex(index);
  }
};

TEST_F(SetPathTest, OkAppendsTheTextsOwnSeparatorUnlessItEndsInOne) {
  MakeDirs(folders_ / "Games/Quiveran");
  const QString folder = QString::fromStdString(folders_ / "Games/Quiveran");
  struct Case {
    const char* what;
    std::function<void(TSetPathForm&)> act;
    QString label;
  };
  const Case cases[] = {
      {"unchanged: the folder already ends in a backslash", [](TSetPathForm&) {},
       QStringLiteral("C:\\Games\\Quiveran\\")},
      {"a text that ends in a slash", [](TSetPathForm& form) { form.Edit1->setText(QStringLiteral("C:/Games/")); },
       QStringLiteral("C:/Games/")},
      {"a Windows text without one gets a backslash",
       [](TSetPathForm& form) { form.Edit1->setText(QStringLiteral("D:\\Quiveran")); }, QStringLiteral("D:\\Quiveran\\")},
      {"a folder picked in the tree", [&](TSetPathForm& form) { Pick(form, folder); }, folder + "/"},
      {"the root picked in the tree", [](TSetPathForm& form) { Pick(form, QStringLiteral("/")); },
       QStringLiteral("/")},
      {"an empty edit box", [](TSetPathForm& form) { form.Edit1->clear(); }, QStringLiteral("/")},
      {"a typed path replaced by the tree's",
       [&](TSetPathForm& form) {
         form.Edit1->setText(QStringLiteral("/typed/by/hand"));
         Pick(form, folder);
       },
       folder + "/"},
      {"a typed path that names nothing", [](TSetPathForm& form) { form.Edit1->setText(QStringLiteral("no such")); },
       QStringLiteral("no such/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainForm->Label1->setText(QStringLiteral("C:\\Games\\Quiveran\\"));
    EXPECT_EQ(Browse(c.act, &TSetPathForm::Button1), QStringLiteral("C:\\Games\\Quiveran\\"));
    EXPECT_EQ(MainForm->Label1->text(), c.label);
  }
}

TEST_F(SetPathTest, TreeReportsFoldersWithoutSeparatorAndTheDriveWithIt) {
  MakeDirs(folders_ / "Data");
  const QString folder = QString::fromStdString(folders_ / "Data");
  Browse(
      [&](TSetPathForm& form) {
        Pick(form, folder);
        EXPECT_EQ(form.Edit1->text(), folder);
        EXPECT_EQ(form.LsDirTree211->SelectedPath(), folder);
        Pick(form, QStringLiteral("/"));
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("/"));
      },
      &TSetPathForm::Button2);
}

TEST_F(SetPathTest, TreeListsFoldersOnly) {
  MakeDirs(folders_ / "sub");
  WriteFile(folders_ / "file.txt", "x");
  auto* model = qobject_cast<QFileSystemModel*>(SetPathForm->LsDirTree211->model());
  const QModelIndex top = model->index(QString::fromStdString(folders_.path()));
  ASSERT_TRUE(WaitUntil(
      [&] {
        model->fetchMore(top);
        return model->rowCount(top) > 0;
      },
      std::chrono::seconds(10)));
  // Let the listing settle, then only the folder is there.
  WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  ASSERT_EQ(model->rowCount(top), 1);
  EXPECT_EQ(model->fileName(model->index(0, 0, top)), QStringLiteral("sub"));
}

TEST_F(SetPathTest, CancelAndTheCloseBoxLeaveTheLabelAndTheNextShowingShowsItAgain) {
  MainForm->Label1->setText(QStringLiteral("C:\\Old\\"));
  Browse([](TSetPathForm& form) { form.Edit1->setText(QStringLiteral("/typed")); }, &TSetPathForm::Button2);
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("C:\\Old\\"));

  // The close box of the title bar, as the window system sends it.
  int showings = 0;
  driver_.onOtherModal = [&](QWidget& modal) {
    ++showings;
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
        form.Edit1->setText(QStringLiteral("E:\\typed"));
        // The focus arriving by Tab makes the tree's first item current, without selecting it.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(form.LsDirTree211->viewport(), &focusIn);
        QApplication::sendEvent(form.LsDirTree211, &focusIn);
        EXPECT_TRUE(form.LsDirTree211->currentIndex().isValid());
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("E:\\typed"));
      },
      &TSetPathForm::Button1);
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("E:\\typed\\"));
}

TEST_F(SetPathTest, EscapeAndReturnPressNoButton) {
  MainForm->Label1->setText(QStringLiteral("C:\\Old\\"));
  Browse(
      [](TSetPathForm& form) {
        form.Edit1->setFocus();
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
          QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
          QApplication::sendEvent(form.Edit1, &press);
          EXPECT_TRUE(form.isVisible());
        }
      },
      &TSetPathForm::Button2);
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("C:\\Old\\"));
}

}  // namespace
}  // namespace pellorin::test
