// The main window with real widgets: the installation folder read from the registry of a
// Wine-style prefix, and runs started with OK, with every message box answered by the test.
#include <sys/stat.h>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "AppTestSupport.h"
#include "app/FormLook.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "app/MessageBoxes.h"
#include "app/RunPatch.h"
#include "app/SetPath.h"
#include "archive/ArchiveBuilder.h"
#include "archive/RPQ.h"
#include "patch/Messages.h"
#include "patch/PackageWriter.h"
#include "platform/FileStream.h"
#include "platform/Registry.h"

namespace pellorin::test {
namespace {

// Real windows are run against a temporary kit and a made-up drive C, then judged by the boxes
// shown, the windows left visible and the files on disk. Pressing OK runs the whole update inside
// the click, so a test reads its results as soon as PressOk returns; meanwhile the ModalDriver's
// timer answers each message box. A press meant for the middle of a run is queued with a zero
// timer before PressOk, and the run's own event handling delivers it. The MainFormRun fixture
// counts the window's Closed signal, which tells whether a run ended the program's work or left
// the window open for another try. Tests outside the fixture cover the registry value, titles and
// message boxes.
const QString kCompleted = QStringLiteral("檔案更新完成!");
const QString kRunCaption = QStringLiteral("Quiveran更新");
// A line as system.reg spells it: backslashes are doubled there, so the value is
// C:\Games\Quiveran\. The fixture's Installed names the same folder on the host, and the two must
// stay in step.
constexpr const char* kWorkPathLine = R"("workpath"="C:\\Games\\Quiveran\\")";

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(MainFormRegistry, InstallationFolderComesFromTheRegistry) {
  TestApp();
  Watchdog watchdog;
  // keyLines goes into system.reg as it stands, and shown is the exact text expected in Label1, as
  // UTF-8.
  struct Case {
    const char* what;
    const char* keyLines;  // "" for no key
    const char* shown;
  };
  // The first two cases differ on purpose: without the key the window falls back to C:\, but a key
  // without the value gives an empty text. In the sixth, \x904a and \x6232 are the code units of
  // the two Chinese letters.
  const Case cases[] = {
      {"no key", "", "C:\\"},
      {"key without the value", R"("Other"="x")", ""},
      {"a folder that ends in a backslash", R"("workpath"="C:\\Games\\Quiveran\\")", "C:\\Games\\Quiveran\\"},
      {"a folder without the backslash, unchanged", R"("workpath"="D:\\Quiveran")", "D:\\Quiveran"},
      {"an expandable string, not expanded", R"("workpath"=str(2):"%ProgramFiles%\\Quiveran\\")",
       "%ProgramFiles%\\Quiveran\\"},
      {"non-ASCII letters as the prefix stores them", R"("workpath"="C:\\\x904a\x6232\\")", "C:\\遊戲\\"},
      {"a value name in other letter case", R"("WorkPath"="E:\\Q\\")", "E:\\Q\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case and before the forms, because the folder is read while the main
    // window is being made.
    FakePrefix prefix(c.keyLines);
    Kit kit;
    ApplicationForms forms(kit.Program());
    EXPECT_EQ(MainForm->Label1->text(), QString::fromUtf8(c.shown));
    // The kit's folder follows from the program path handed to ApplicationForms, not from where
    // the test program lies.
    EXPECT_EQ(MainForm->KitDir(), kit / "");
    EXPECT_FALSE(MainForm->AbortRequested());
  }
}

TEST(MainFormRegistry, ACutInstallationFolderIsWholeInTheTooltip) {
  TestApp();
  FakePrefix prefix;
  Kit kit;
  ApplicationForms forms(kit.Program());
  // Eight repeats hold 64 Chinese letters; at 11 pixels each that is about 704 pixels, far more
  // than the label's 382.
  const QString longFolder = QStringLiteral("C:\\") + QString(QStringLiteral("很長的資料夾名稱\\")).repeated(8);
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("C:\\Games\\Quiveran\\"), QString()},
      {longFolder, longFolder},
  };
  for (const auto& [folder, tooltip] : cases) {
    MainForm->Label1->setText(folder);
    // The tooltip is settled when Qt asks for it, so the event must be sent before toolTip is
    // read; setting the text alone is not enough.
    QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), MainForm->Label1->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(MainForm->Label1, &ask);
    EXPECT_EQ(MainForm->Label1->toolTip(), tooltip);
  }
}

TEST(MainFormRegistry, KeyThatMayOnlyBeReadStillGivesTheFolder) {
  TestApp();
  FakePrefix prefix(kWorkPathLine);
  const std::string reg = prefix.path() + "/system.reg";
  // Neither the file nor its folder may be written now, so reading the value must not depend on
  // opening the key for writing.
  ASSERT_EQ(chmod(reg.c_str(), 0444), 0);
  ASSERT_EQ(chmod(prefix.path().c_str(), 0555), 0);
  Kit kit;
  ApplicationForms forms(kit.Program());
  EXPECT_EQ(MainForm->Label1->text(), QStringLiteral("C:\\Games\\Quiveran\\"));
}

TEST(MainFormRegistry, WorkpathOfAnotherTypeFailsStartUpWithTheErrorBox) {
  TestApp();
  Watchdog watchdog;
  FakePrefix prefix(R"("workpath"=dword:00000001)");
  Kit kit;
  try {
    ApplicationForms forms(kit.Program());
    // Reached only when no exception came.
    FAIL() << "the forms were made";
  } catch (const ERegistryException& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'workpath'");
    // A constructor that fails leaves no half-made window behind the global.
    EXPECT_EQ(MainForm, nullptr);
    // Needed before ShowException, whose box is modal and returns only once the driver has
    // answered it.
    ModalDriver driver;
    ShowException(error);
    ASSERT_EQ(driver.Seen().size(), 1u);
    const BoxSeen& box = driver.Seen()[0];
    // The exception's own text has no full stop; the box adds it.
    EXPECT_EQ(box.text, QStringLiteral("Invalid data type for 'workpath'."));
    EXPECT_EQ(box.caption, ApplicationTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttonText, QStringLiteral("確定"));
  }
}

// PELLORIN.EXE is cut to PELLORIN, keeps its first letter and lowers the rest, giving Pellorin. A
// small first letter stays small, a dot in a folder name does not count, and the letters lowered
// need not be ASCII.
TEST(ApplicationTitle, FileNameUpToTheFirstDotWithLaterLettersInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/kit/Pellorin.exe", "Pellorin"}, {"/kit/Pellorin", "Pellorin"},   {"/kit/PELLORIN.EXE", "Pellorin"},
      {"/kit/pellorin", "pellorin"},     {"/a.b/Patch.Kit.exe", "Patch"}, {"/kit/ÉCOLE.exe", "École"},
  };
  for (const auto& [path, title] : cases)
    EXPECT_EQ(ApplicationTitle(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

// The Chinese full stop counts as one too, and an empty message becomes a lone full stop.
TEST(WithFullStop, AddsOneWhereMissing) {
  const std::pair<const char*, const char*> cases[] = {
      {"Cannot open file", "Cannot open file."},
      {"Cannot open file.", "Cannot open file."},
      {"原始檔案不存在。", "原始檔案不存在。"},
      {"", "."},
  };
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(WithFullStop(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

TEST(MessageBoxes, AreWideEnoughForTheirCaption) {
  TestApp();
  Watchdog watchdog;
  const std::pair<const char*, const char*> cases[] = {
      {"檔案更新完成!", "Quiveran更新"},
      {"原始檔案不存在，請重新安裝Quiveran。", "請注意"},
      {"x", "A caption far longer than the text of its box"},
  };
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  for (const auto& [text, caption] : cases) {
    SCOPED_TRACE(caption);
    // A driver for each case, so that Seen holds just this box.
    ModalDriver driver;
    ShowMessageBox(QString::fromUtf8(text), QString::fromUtf8(caption), MB_OK);
    ASSERT_EQ(driver.Seen().size(), 1u);
    // The caption in a bold title font, with the window's icon and three buttons beside it.
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(QString::fromUtf8(caption));
    // Allows 20 pixels for each of the four, 80 in all. The third case is the telling one, as its
    // text is a single letter and only the caption can make the box wide.
    EXPECT_GE(driver.Seen()[0].width, captionWidth + 4 * 20);
  }
}

TEST(MessageBoxes, SpeakChineseInTheWindowsFontAndCopyWhatTheyShow) {
  TestApp();
  Watchdog watchdog;
  ModalDriver driver;
  ShowMessageBox(QStringLiteral("C:\\Games\\Quiveran\\ 1234"), QStringLiteral("請注意"), MB_ICONWARNING);
  ASSERT_EQ(driver.Seen().size(), 1u);
  const BoxSeen& box = driver.Seen()[0];
  // Qt's own texts come from the program's resources, whatever the machine has installed.
  EXPECT_EQ(box.buttonText, QStringLiteral("確定"));
  // Shows that Qt's translations work beyond the one button seen in the box.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  EXPECT_EQ(box.textFont.family(), FormFont().family());
  EXPECT_EQ(box.textFont.pixelSize(), FormFont().pixelSize());
  const QString rule = QStringLiteral("---------------------------\n");
  // The driver sends Ctrl+C to the box before answering it. The copy has caption, text and buttons
  // between ruled lines, with three spaces after the button's name.
  EXPECT_EQ(box.copied, rule + QStringLiteral("請注意\n") + rule + QStringLiteral("C:\\Games\\Quiveran\\ 1234\n") +
                            rule + QStringLiteral("確定   \n") + rule);
}

// A run on a kit beside an installation at C:\Games\Quiveran\ of the prefix.
class MainFormRun : public ::testing::Test {
protected:
  // The sollowen folder is what makes OK accept the target, as the refusal test below shows; data
  // inside it is where the items archive goes.
  MainFormRun() {
    MakeDirs(Installed("sollowen/data"));
    QObject::connect(MainForm, &TMainForm::Closed, [this] { ++closed_; });
  }

  // The host path of a file that the program knows under C:\Games\Quiveran\.
  std::string Installed(const std::string& relative) const { return prefix_.DriveC() + "/Games/Quiveran/" + relative; }

  // Presses OK and returns when the run's handler is done.
  void PressOk() { MainForm->Button1->click(); }

  // The items archive at (1, 1) with one member, a.txt.
  void WriteItemsArchive() const {
    // Archive and member both start at (1, 1), so the package at (1, 2) is one step newer and its
    // effect can be read from the version.
    ArchivePlan plan;
    plan.versionMajor = 1;
    plan.versionMinor = 1;
    ArchiveMember old;
    old.name = "a.txt";
    old.content = Bytes{'o', 'l', 'd'};
    old.versionMajor = 1;
    old.versionMinor = 1;
    plan.members = {old};
    std::optional<ArchiveImage> image = BuildArchive(plan);
    // In a helper a failed ASSERT leaves only the helper; the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->WriteFile(Installed("sollowen/data/items.rpq")));
  }

  // The kit's patch folder itemspatch: a package at (1, 2) that adds b.txt.
  void WriteItemsPackage() const {
    MakeDirs(kit_ / "itemspatch");
    const PackageEntry entry("b.txt", kAdded, 0, static_cast<std::uint32_t>(kAdded.size()), 1, 2);
    WritePatchPackage(kit_ / "itemspatch/", "items.rpq", 1, 2, std::span(&entry, 1));
  }

  // Shared by the package writer and the check that reads b.txt back, so both speak of the same 5
  // bytes.
  const Bytes kAdded{'a', 'd', 'd', 'e', 'd'};

  // Declared in the order they are needed: application, prefix, kit, then the forms that read
  // both. The driver comes last, so it is gone before the windows it watches.
  QApplication& app_ = TestApp();
  Watchdog watchdog_;
  FakePrefix prefix_{kWorkPathLine};
  Kit kit_;
  ApplicationForms forms_{kit_.Program()};
  ModalDriver driver_;
  int closed_ = 0;  // times the window said it closed
};

TEST_F(MainFormRun, EmptyKitCompletesAtOnceAndTheWindowCloses) {
  MainForm->show();
  PressOk();
  ASSERT_EQ(driver_.Seen().size(), 1u);
  EXPECT_EQ(driver_.Seen()[0].text, kCompleted);
  EXPECT_EQ(driver_.Seen()[0].caption, kRunCaption);
  EXPECT_EQ(driver_.Seen()[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(driver_.Seen()[0].buttonText, QStringLiteral("確定"));
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(closed_, 1);
  // Nothing hides the progress window: it stays until the program ends.
  EXPECT_TRUE(RunForm->isVisible());
  // The text the window starts with, since no file was copied.
  EXPECT_EQ(RunForm->Label2->text(), QStringLiteral("C:\\"));
  // The kit does hold the program's own file, written by Kit, but a run does not install it; that
  // is why this kit counts as empty.
  EXPECT_FALSE(FileExists(Installed("Pellorin")));
}

TEST_F(MainFormRun, FilesAreInstalledAndTheProgressTextKeepsTheLastOne) {
  WriteFile(kit_ / "readme.txt", "read me");
  WriteFile(kit_ / "sollowen/config.ini", "[new]");
  WriteFile(Installed("sollowen/config.ini"), "[old]");
  MainForm->show();
  PressOk();
  ASSERT_EQ(driver_.Seen().size(), 1u);
  EXPECT_EQ(driver_.Seen()[0].text, kCompleted);
  EXPECT_EQ(Text(ReadFile(Installed("readme.txt"))), "read me");
  EXPECT_EQ(Text(ReadFile(Installed("sollowen/config.ini"))), "[new]");
  // The text is not reset at the end, and it gives the path as Windows spells it, not the host's.
  EXPECT_EQ(RunForm->Label2->text(), QStringLiteral("C:\\Games\\Quiveran\\sollowen\\config.ini"));
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainFormRun, AFolderWithoutSollowenIsRefusedWithNothingWrittenAndTheWindowStays) {
  WriteFile(kit_ / "readme.txt", "read me");
  WriteFile(kit_ / "data/x.bin", "x");
  MakeDirs(prefix_.DriveC() + "/data");
  // The name alone must not be enough: here it is a plain file.
  WriteFile(prefix_.DriveC() + "/Games/NotQuiveran/sollowen", "a file, not the folder");
  const char* folders[] = {"C:\\", "C:\\Games\\NotQuiveran\\", ""};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    // Taken before the press and compared after it, so a folder made on the way to the refusal
    // would show as well.
    const std::vector<std::string> before = FolderNames(prefix_.DriveC());
    MainForm->Label1->setText(QString::fromUtf8(folder));
    MainForm->show();
    PressOk();
    ASSERT_EQ(driver_.Seen().size(), 1u);
    const BoxSeen box = driver_.Seen().back();
    EXPECT_EQ(box.text, QString::fromStdString(messages::NotAnInstallation(folder)));
    EXPECT_EQ(box.caption, QStringLiteral("請注意"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.text.contains(QStringLiteral("瀏覽")));
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(RunForm->isVisible());
    EXPECT_EQ(closed_, 0);
    EXPECT_EQ(FolderNames(prefix_.DriveC()), before);
    EXPECT_FALSE(FileExists(prefix_.DriveC() + "/readme.txt"));
    EXPECT_FALSE(FileExists(prefix_.DriveC() + "/data/x.bin"));
    // The next round again expects exactly one box.
    driver_.Clear();
  }
  // Chosen rightly, the same window runs the kit.
  MakeDirs(Installed("data"));
  MainForm->Label1->setText(QStringLiteral("C:\\Games\\Quiveran\\"));
  PressOk();
  ASSERT_EQ(driver_.Seen().size(), 1u);
  EXPECT_EQ(driver_.Seen()[0].text, kCompleted);
  EXPECT_EQ(Text(ReadFile(Installed("readme.txt"))), "read me");
}

TEST_F(MainFormRun, CancelInTheProgressWindowStopsAfterTheFileBeingCopied) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(kit_ / name, name);
  MainForm->show();
  // Pressed while the first file is copied: handled at the event pump after that copy.
  QTimer::singleShot(0, RunForm->Button1, &QPushButton::click);
  PressOk();
  // A cancelled run ends without a box, neither completion nor warning.
  EXPECT_TRUE(driver_.Seen().empty());
  EXPECT_TRUE(FileExists(Installed("a.txt")));
  EXPECT_FALSE(FileExists(Installed("b.txt")));
  EXPECT_FALSE(FileExists(Installed("c.txt")));
  EXPECT_TRUE(MainForm->AbortRequested());
  EXPECT_FALSE(RunForm->isVisible());
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainFormRun, CancelInTheMainWindowBeforeAnyRunEndsWithNothingCopied) {
  WriteFile(kit_ / "a.txt", "a");
  MainForm->show();
  MainForm->Btn2Cancel->click();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(RunForm->isVisible());
  EXPECT_FALSE(FileExists(Installed("a.txt")));
}

TEST_F(MainFormRun, MainWindowDuringARunStartsNothingAndItsCancelStopsTheRun) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(kit_ / name, name);
  MainForm->show();
  int choosers = 0;
  // The folder chooser would be the other modal window. It is counted and closed, so a browse
  // button that still worked would fail the test and not hang it.
  driver_.onOtherModal = [&](QWidget& modal) {
    ++choosers;
    modal.close();
  };
  // OK and browse pressed during the run change nothing; the run goes on to its end.
  QTimer::singleShot(0, MainForm->Button1, &QPushButton::click);
  QTimer::singleShot(0, MainForm->BitBtn1, &QPushButton::click);
  PressOk();
  EXPECT_EQ(choosers, 0);
  // One box also shows that the second press of OK did not start a run within the run.
  ASSERT_EQ(driver_.Seen().size(), 1u);
  EXPECT_EQ(driver_.Seen()[0].text, kCompleted);
  EXPECT_TRUE(FileExists(Installed("c.txt")));
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainFormRun, CancelInTheMainWindowDuringARunStopsItAndEndsTheProgram) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(kit_ / name, name);
  MainForm->show();
  QTimer::singleShot(0, MainForm->Btn2Cancel, &QPushButton::click);
  PressOk();
  EXPECT_TRUE(driver_.Seen().empty());
  // The file in progress is finished whole; only the next one is not begun.
  EXPECT_TRUE(FileExists(Installed("a.txt")));
  EXPECT_FALSE(FileExists(Installed("b.txt")));
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainFormRun, FailedCopiesAreSummedUpInsteadOfTheCompletionMessage) {
  WriteFile(kit_ / "a.txt", "new a");
  WriteFile(kit_ / "b.txt", "new b");
  WriteFile(Installed("b.txt"), "old b");
  // Without write permission the target counts as read-only, the failure expected below.
  ASSERT_EQ(chmod(Installed("b.txt").c_str(), 0444), 0);
  MainForm->show();
  PressOk();
  ASSERT_EQ(driver_.Seen().size(), 1u);
  const BoxSeen& box = driver_.Seen()[0];
  EXPECT_EQ(box.caption, kRunCaption);
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  // Filled in by hand and turned into text by the program's own function, so this checks which
  // failures are reported, not the wording.
  KitWalkReport expected;
  expected.failedCopies = {{"C:\\Games\\Quiveran\\b.txt", CopyFailure::ReadOnlyOrHidden}};
  EXPECT_EQ(box.text.toStdString(), FailedCopiesMessage(expected));
  // One failed file does not keep the others from being installed.
  EXPECT_EQ(Text(ReadFile(Installed("a.txt"))), "new a");
  EXPECT_EQ(Text(ReadFile(Installed("b.txt"))), "old b");
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainFormRun, MissingArchiveStopsTheRunWithItsMessageOnly) {
  MakeDirs(kit_ / "itemspatch");
  // The package has no entries and WriteItemsArchive is not called, so the missing archive is the
  // one thing that can stop this run.
  WritePatchPackage(kit_ / "itemspatch/", "items.rpq", 1, 2, {});
  MainForm->show();
  PressOk();
  ASSERT_EQ(driver_.Seen().size(), 1u);
  EXPECT_EQ(driver_.Seen()[0].text, QStringLiteral("原始檔案不存在，請重新安裝Quiveran。"));
  EXPECT_EQ(driver_.Seen()[0].caption, QStringLiteral("請注意"));
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_EQ(closed_, 1);
}

TEST_F(MainFormRun, ExceptionShowsTheErrorBoxAndASecondOkRunsTheWholeKit) {
  WriteItemsArchive();
  WriteFile(kit_ / "a.txt", "loose");
  WriteItemsPackage();

  MainForm->show();
  {
    // Another program holds the patch index: opening it fails, and the error leaves the run.
    TFileStream held(kit_ / "itemspatch/items.rpq", fmShareExclusive);
    // The error box is shown within the click, so this returns normally. The stream is let go at
    // the end of the block, before the second run needs the file.
    PressOk();
  }
  ASSERT_EQ(driver_.Seen().size(), 1u);
  // Refers into the driver's vector, which may move when the next box is added, so it is read only
  // before the second press.
  const BoxSeen& error = driver_.Seen()[0];
  EXPECT_TRUE(error.text.startsWith(QStringLiteral("Cannot open file"))) << error.text.toStdString();
  EXPECT_TRUE(error.text.endsWith(QLatin1Char('.')));
  EXPECT_EQ(error.caption, QCoreApplication::applicationName());
  EXPECT_EQ(error.icon, QMessageBox::Critical);
  // Unlike a missing archive, an exception leaves the window open, and that is what makes a second
  // OK possible.
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_TRUE(RunForm->isVisible());
  EXPECT_EQ(closed_, 0);
  // The loose file was copied before the package was reached, so its path is the last one shown.
  const QString leftByFirstRun = QStringLiteral("C:\\Games\\Quiveran\\a.txt");
  EXPECT_EQ(RunForm->Label2->text(), leftByFirstRun);

  // With a.txt gone, only a run that starts again from the beginning can bring it back; one that
  // resumed at the package would not.
  ASSERT_TRUE(std::filesystem::remove(Installed("a.txt")));
  PressOk();
  // The first error is still in the list, hence two.
  ASSERT_EQ(driver_.Seen().size(), 2u);
  EXPECT_EQ(driver_.Seen()[1].text, kCompleted);
  EXPECT_EQ(RunForm->Label2->text(), QStringLiteral("C:\\Games\\Quiveran\\sollowen\\data\\items.rpq"));
  EXPECT_EQ(Text(ReadFile(Installed("a.txt"))), "loose");
  EXPECT_EQ(closed_, 1);

  RPQ archive;
  ASSERT_EQ(archive.Open(Installed("sollowen/data/items.rpq")), RPQ_OK);
  std::uint32_t major = 0, minor = 0;
  archive.GetVersion(major, minor);
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 2u);
  // Sized beforehand because ReadFile is handed only a pointer and cannot be told the room there
  // is; it returns the 5 bytes read.
  Bytes read(kAdded.size());
  ASSERT_EQ(archive.ReadFile("b.txt", read.data()), 5);
  EXPECT_EQ(read, kAdded);
}

TEST_F(MainFormRun, CancelDuringAPackageStopsTheRunOnceThePackageIsApplied) {
  WriteItemsArchive();
  WriteItemsPackage();
  WriteFile(kit_ / "z.txt", "after the patch");
  MainForm->show();
  // Pressed while the package is applied: handled at the one event pump after it.
  QTimer::singleShot(0, RunForm->Button1, &QPushButton::click);
  PressOk();
  EXPECT_TRUE(driver_.Seen().empty());
  // Its absence shows that the walk stopped, while the version and b.txt below show that the
  // package was applied in full.
  EXPECT_FALSE(FileExists(Installed("z.txt")));
  EXPECT_EQ(closed_, 1);
  RPQ archive;
  ASSERT_EQ(archive.Open(Installed("sollowen/data/items.rpq")), RPQ_OK);
  std::uint32_t major = 0, minor = 0;
  archive.GetVersion(major, minor);
  EXPECT_EQ(minor, 2u);
  EXPECT_NE(archive.FindBlock("b.txt"), nullptr);
}

TEST(RunForm, CancelWithoutARunHidesAndTheCloseBoxIsNotThere) {
  QApplication& app = TestApp();
  (void)app;
  FakePrefix prefix;
  Kit kit;
  ApplicationForms forms(kit.Program());
  RunForm->show();
  // Asked by the window system to close, the window stays: only Cancel hides it.
  RunForm->windowHandle()->close();
  EXPECT_TRUE(RunForm->isVisible());
  // The refused close must not count as a cancel.
  EXPECT_FALSE(MainForm->AbortRequested());
  RunForm->Button1->click();
  EXPECT_FALSE(RunForm->isVisible());
  // Cancel sets the flag even when no run is there to read it.
  EXPECT_TRUE(MainForm->AbortRequested());
}

}  // namespace
}  // namespace pellorin::test
