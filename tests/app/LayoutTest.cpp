// The three windows against their layout tables: every control's parent, place, size and
// text, and each window's caption, client size, border, font and tab order.
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "AppTestSupport.h"
#include "app/DirTree.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "app/RunPatch.h"
#include "app/SetPath.h"

namespace pellorin::test {
namespace {

// The tests look controls up by object name in the program's real windows and compare what Qt
// reports with tables of literals. The fixture's ApplicationForms makes the windows behind the
// globals MainForm, SetPathForm and RunForm, so the tests use those globals only while a fixture
// is alive. Form turns a table's window name into one of the three, and TextOf reads the text of
// whatever control class a row names. Some tests only read properties; others show a window, send
// keys or grab its picture, because centring, restoring and painting cannot be read from a table.
QString TextOf(const QWidget& widget) {
  if (auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(&widget)) return group->title();
  if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) return edit->text();
  // Other classes give an empty text, so a row that expects words on such a control fails.
  return {};
}

// One expected control. The geometry is relative to the parent, not the window: Label1 at (11, 24)
// in GroupBox1 at (8, 168) stands at (19, 192) in MainForm. The text is UTF-8, while the names are
// read as Latin-1.
struct ControlRow {
  const char* form;
  const char* name;
  const char* parent;
  QRect geometry;
  const char* text;  // nullptr: not checked
};

// Member order matters here: the application must exist before any widget, and the prefix before
// the forms, since the main window reads its registry while it is made. Destruction runs the other
// way, so the forms go first.
class LayoutTest : public ::testing::Test {
protected:
  // A name that is neither of the first two gives RunForm, so a misspelt window in a table shows
  // up as a control missing there.
  QWidget& Form(const char* name) const {
    if (QString::fromLatin1(name) == QLatin1String("MainForm")) return *MainForm;
    if (QString::fromLatin1(name) == QLatin1String("SetPathForm")) return *SetPathForm;
    return *RunForm;
  }

  QApplication& app_ = TestApp();
  Watchdog watchdog_;
  // With no key lines the prefix has no key for the game.
  FakePrefix prefix_;
  TempDir kit_;
  ApplicationForms forms_{kit_ / "Pellorin"};
};

TEST_F(LayoutTest, EveryControlSitsWhereTheLayoutPutsIt) {
  const ControlRow rows[] = {
      {"MainForm", "CoolBar1", "MainForm", {0, 0, 493, 49}, nullptr},
      {"MainForm", "Image1", "CoolBar1", {424, 0, 65, 41}, nullptr},
      {"MainForm", "Label2", "CoolBar1", {8, 8, 409, 13}, "選擇目的地安裝位置"},
      {"MainForm", "Label3", "CoolBar1", {24, 24, 393, 13}, "選擇安裝程式安裝檔案之資料"},
      {"MainForm",
       "Label4",
       "MainForm",
       {16, 64, 457, 89},
       "請選擇您之前安裝Quiveran的路徑位置，按下確定按鈕後程式會開始更新Quiveran。"},
      {"MainForm", "GroupBox1", "MainForm", {8, 168, 473, 57}, "目的地資料夾"},
      {"MainForm", "Label1", "GroupBox1", {11, 24, 382, 13}, nullptr},
      {"MainForm", "BitBtn1", "GroupBox1", {400, 16, 65, 25}, "瀏覽 ..."},
      {"MainForm", "Button1", "MainForm", {328, 240, 73, 25}, "確定"},
      {"MainForm", "Btn2Cancel", "MainForm", {408, 240, 73, 25}, "取消"},
      {"SetPathForm", "Label1", "SetPathForm", {8, 8, 273, 13}, "請選擇安裝資料夾。"},
      {"SetPathForm", "Label2", "SetPathForm", {8, 24, 273, 13}, "路徑："},
      {"SetPathForm", "Edit1", "SetPathForm", {8, 40, 273, 21}, nullptr},
      {"SetPathForm", "Label3", "SetPathForm", {8, 64, 273, 13}, "目錄："},
      {"SetPathForm", "LsDirTree211", "SetPathForm", {8, 80, 273, 153}, nullptr},
      {"SetPathForm", "Button1", "SetPathForm", {152, 240, 65, 25}, "確定"},
      {"SetPathForm", "Button2", "SetPathForm", {224, 240, 57, 25}, "取消"},
      {"RunForm", "Label1", "RunForm", {16, 8, 417, 13}, "Quiveran更新程式正在更新您要求的檔案。"},
      {"RunForm", "Panel1", "RunForm", {8, 32, 433, 49}, nullptr},
      {"RunForm", "Label2", "Panel1", {8, 14, 345, 13}, "C:\\"},
      {"RunForm", "Button1", "Panel1", {360, 10, 65, 25}, "取消"},
  };
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(std::string(row.form) + "." + row.name);
    // The search goes through all levels below the window, so a nested control is found as well;
    // the parent check then proves where it sits. It starts from the row's own window because
    // names such as Label1 and Button1 occur in several.
    auto* control = Form(row.form).findChild<QWidget*>(QString::fromLatin1(row.name));
    // The lines below dereference the control, so a missing one ends the test here instead of
    // crashing it.
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->parentWidget(), nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    EXPECT_EQ(control->geometry(), row.geometry);
    if (row.text != nullptr) {
      EXPECT_EQ(TextOf(*control), QString::fromUtf8(row.text));
    }
    // Qt makes push buttons in a dialog auto-default unless told otherwise, and Return pressed in
    // another control could then click one.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
    // Texts (a path among them) are never read as markup.
    if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && label->pixmap().isNull()) {
      // Image1 carries a picture and is left out by the pixmap condition.
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
  }
}

TEST_F(LayoutTest, WindowsHaveTheirCaptionsSizesAndBorders) {
  struct WindowRow {
    const char* form;
    const char* caption;
    QSize client;
    bool closeBox;
  };
  const WindowRow rows[] = {
      {"MainForm", "Quiveran PatchKit", {493, 273}, true},
      {"SetPathForm", "選擇資料夾", {292, 273}, true},
      {"RunForm", "檔案正在更新中,請等待...", {450, 93}, false},
  };
  for (const WindowRow& row : rows) {
    SCOPED_TRACE(row.form);
    QWidget& form = Form(row.form);
    EXPECT_TRUE(form.isWindow());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(row.caption));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), row.client);
    EXPECT_EQ(form.maximumSize(), row.client);
    const Qt::WindowFlags flags = form.windowFlags();
    // With this hint Qt takes the title bar's buttons from the other flags instead of adding its
    // usual set, so each one is checked by itself.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Only the progress window lacks the close box, and the system menu goes with it because that
    // could also offer to close.
    EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), row.closeBox);
    EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), row.closeBox);
    // This is the family asked for, not the one the machine substitutes, so the check holds where
    // the font is not installed.
    EXPECT_EQ(form.font().family(), QStringLiteral("MS Sans Serif"));
    // A size set in points would read as -1 here.
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
  }
}

TEST_F(LayoutTest, WindowsAreCentredOnTheDesktopWhenShown) {
  for (QWidget* form :
       {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(SetPathForm), static_cast<QWidget*>(RunForm)}) {
    // Moves the window away from the centre first, so only showing it can put it back.
    form->move(0, 0);
    form->show();
    const QRect desktop = form->screen()->availableGeometry();
    // Adds the distances in x and y: one pixel off in each, as halves of odd sizes are rounded,
    // makes 2 and still passes.
    EXPECT_LE((form->frameGeometry().center() - desktop.center()).manhattanLength(), 2)
        << form->objectName().toStdString();
    form->hide();
  }
}

TEST_F(LayoutTest, AMinimisedWindowIsShownAgain) {
  for (QWidget* form :
       {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(SetPathForm), static_cast<QWidget*>(RunForm)}) {
    SCOPED_TRACE(form->objectName().toStdString());
    form->show();
    // As a window manager's minimise button would.
    form->setWindowState(form->windowState() | Qt::WindowMinimized);
    // The restore may come through the event loop, so this waits for it; the ten seconds are only
    // an upper limit.
    EXPECT_TRUE(WaitUntil([form] { return !form->isMinimized(); }, std::chrono::seconds(10)));
    form->hide();
  }
}

// The next control that the Tab key reaches from this one.
QWidget* NextTabStop(QWidget* from) {
  // The focus chain is a ring that also holds labels and frames, so those are passed over until
  // the walk is back at its start. Visibility is not asked, since the forms are hidden here.
  for (QWidget* next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain())
    if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled()) return next;
  return from;
}

TEST_F(LayoutTest, TabOrderFollowsTheLayout) {
  EXPECT_EQ(NextTabStop(MainForm->BitBtn1), MainForm->Button1);
  EXPECT_EQ(NextTabStop(MainForm->Button1), MainForm->Btn2Cancel);
  // Leads back to the first button, so these three are the window's only tab stops.
  EXPECT_EQ(NextTabStop(MainForm->Btn2Cancel), MainForm->BitBtn1);
  EXPECT_EQ(NextTabStop(SetPathForm->Edit1), SetPathForm->LsDirTree211);
  EXPECT_EQ(NextTabStop(SetPathForm->LsDirTree211), SetPathForm->Button1);
  EXPECT_EQ(NextTabStop(SetPathForm->Button1), SetPathForm->Button2);
  EXPECT_EQ(NextTabStop(SetPathForm->Button2), SetPathForm->Edit1);
  // The single stop of its window: the walk comes round and gives the button itself.
  EXPECT_EQ(NextTabStop(RunForm->Button1), RunForm->Button1);
  EXPECT_EQ(SetPathForm->LsDirTree211->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_EQ(SetPathForm->LsDirTree211->indentation(), 19);
}

TEST_F(LayoutTest, ReturnAndSpaceClickTheFocusedButton) {
  QPushButton* const buttons[] = {MainForm->BitBtn1,    MainForm->Button1,    MainForm->Btn2Cancel,
                                  SetPathForm->Button1, SetPathForm->Button2, RunForm->Button1};
  for (QPushButton* button : buttons) {
    SCOPED_TRACE(button->window()->objectName().toStdString() + "." + button->objectName().toStdString());
    // Only the click is counted here; what each handler does is tested with its window.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Qt by itself clicks on Return and Enter only for default or auto-default buttons, which
    // these are not, so here those clicks depend on the program's own key handling.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
      // Both halves are sent because Qt clicks on the release for Space.
      QApplication::sendEvent(button, &press);
      QApplication::sendEvent(button, &release);
    }
    // One click for each key; a key handled twice would give more.
    EXPECT_EQ(clicks, 3);
  }
}

TEST_F(LayoutTest, GroupBoxFrameRunsThroughTheCaptionAndHoldsTheBrowseButton) {
  MainForm->show();
  const QImage picture = MainForm->GroupBox1->grab().toImage();
  // The frame's top line, looked for right of the caption and left of the browse button.
  const int x = MainForm->BitBtn1->x() - 8;
  // Column 392 (400 - 8) at half height, row 28 of 57, crosses the path label where its short text
  // has long ended, so this is plain background.
  const QRgb background = picture.pixel(x, picture.height() / 2);
  int frameTop = 0;
  while (frameTop < picture.height() && picture.pixel(x, frameTop) == background) ++frameTop;
  const int captionHeight = MainForm->GroupBox1->fontMetrics().height();
  // A caption 14 pixels high puts the line at 7, give or take one. If no line is found, frameTop
  // ends at the picture's height and fails here.
  EXPECT_NEAR(frameTop, captionHeight / 2, 1);
  EXPECT_LT(frameTop, MainForm->BitBtn1->y());
  MainForm->hide();
}

TEST_F(LayoutTest, HeadingAndLogoAsTheLayoutGivesThem) {
  const QFont heading = MainForm->Label2->font();
  EXPECT_EQ(heading.family(), QStringLiteral("細明體"));
  EXPECT_EQ(heading.pixelSize(), 13);
  EXPECT_TRUE(heading.bold());
  EXPECT_EQ(MainForm->CoolBar1->palette().color(QPalette::Window), QColor(Qt::white));

  // The logo is drawn as it is, from the top left of its control.
  EXPECT_FALSE(MainForm->Image1->hasScaledContents());
  EXPECT_EQ(MainForm->Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
  // Smaller than its 65 by 41 control, so stretching or centring would show.
  EXPECT_EQ(MainForm->Image1->pixmap().size(), QSize(59, 37));
}

TEST(Artwork, LogoIsA24BitBitmapAndTheIconExists) {
  TestApp();
  QFile logo(QStringLiteral(":/logo.bmp"));
  ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
  const QByteArray bytes = logo.readAll();
  // The bit count read below lies in bytes 28 and 29.
  ASSERT_GE(bytes.size(), 30);
  EXPECT_EQ(bytes.left(2), QByteArray("BM"));
  // Low byte first, so 24 is stored as 24, 0. The casts keep bytes above 127 from turning negative
  // where char is signed.
  const auto bitCount =
      static_cast<int>(static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8));
  EXPECT_EQ(bitCount, 24);
  EXPECT_EQ(QImage::fromData(bytes).size(), QSize(59, 37));
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_FALSE(QImage(QStringLiteral(":/MAINICON")).isNull());
}

}  // namespace
}  // namespace pellorin::test
