#include "app/Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <exception>
#include <optional>

#include "app/FormGroupBox.h"
#include "app/FormLook.h"
#include "app/MessageBoxes.h"
#include "app/OneRunStart.h"
#include "app/PathLabel.h"
#include "app/RunPatch.h"
#include "app/SetPath.h"
#include "patch/ApplyPatch.h"
#include "patch/InstallFolder.h"
#include "patch/Messages.h"
#include "patch/RunEnd.h"
#include "platform/WinPath.h"

namespace pellorin {

TMainForm* MainForm = nullptr;

namespace {

constexpr const char* kNoInstallDir = "C:\\";

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets a flag for as long as it lives, also when the run ends in an exception.
class FlagScope {
public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  bool& flag_;
};

}  // namespace

TMainForm::TMainForm(const std::string& executablePath, QWidget* owner)
    : QWidget(owner, Qt::Window | FixedBorderHints()), kitDir_(ExtractFilePath(executablePath)) {
  BuildLayout();
  ReadInstallDir();
}

void TMainForm::BuildLayout() {
  setObjectName(QStringLiteral("MainForm"));
  SetUpForm(*this, QString::fromLatin1(kMainWindowCaption), 493, 273);

  CoolBar1 = new QFrame(this);
  CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
  CoolBar1->setGeometry(0, 0, 493, 49);
  QPalette white = CoolBar1->palette();
  white.setColor(QPalette::Window, Qt::white);
  CoolBar1->setPalette(white);
  CoolBar1->setAutoFillBackground(true);

  Image1 = new QLabel(CoolBar1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(424, 0, 65, 41);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setPixmap(QPixmap(QStringLiteral(":/logo.bmp")));

  Label2 = FixedLabel(CoolBar1, "Label2", QStringLiteral("選擇目的地安裝位置"), 8, 8, 409, 13);
  QFont heading = PixelFont(QStringLiteral("細明體"), 13);
  heading.setBold(true);
  Label2->setFont(heading);
  Label3 = FixedLabel(CoolBar1, "Label3", QStringLiteral("選擇安裝程式安裝檔案之資料"), 24, 24, 393, 13);

  Label4 = FixedLabel(this, "Label4",
                      QStringLiteral("請選擇您之前安裝Quiveran的路徑位置，按下確定按鈕後程式會開始更新Quiveran。"), 16,
                      64, 457, 89);
  // The label is several lines high; the sentence is broken to fit its width.
  Label4->setWordWrap(true);

  GroupBox1 = new FormGroupBox(QStringLiteral("目的地資料夾"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 168, 473, 57);
  Label1 = PlaceLabel(new PathLabel(GroupBox1), "Label1", QString(), 11, 24, 382, 13);
  BitBtn1 = FixedButton(GroupBox1, "BitBtn1", QStringLiteral("瀏覽 ..."), 400, 16, 65, 25);

  Button1 = FixedButton(this, "Button1", QStringLiteral("確定"), 328, 240, 73, 25);
  Btn2Cancel = FixedButton(this, "Btn2Cancel", QStringLiteral("取消"), 408, 240, 73, 25);

  setTabOrder(BitBtn1, Button1);
  setTabOrder(Button1, Btn2Cancel);

  connect(BitBtn1, &QPushButton::clicked, this, &TMainForm::BitBtn1Click);
  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Btn2Cancel, &QPushButton::clicked, this, &TMainForm::Btn2CancelClick);
}

void TMainForm::ReadInstallDir() {
  const RegistryInstallDir read = ReadRegistryInstallDir();
  if (read.found == RegistryInstallDir::Found::Folder) Label1->setText(FromUtf8(read.folder));
  else Label1->setText(QString::fromLatin1(kNoInstallDir));
}

void TMainForm::BitBtn1Click() {
  // The installation folder stays as it is while a run builds paths from it.
  if (running_) return;
  SetPathForm->exec();
}

void TMainForm::Button1Click() {
  // A press let through by the run's event pump starts no second run inside the first.
  if (running_) return;
  // Never into a folder that is not the game's: the player is asked to choose it, and the
  // window stays with nothing written.
  if (!IsGameInstallation(InstallDir())) {
    MessageBox(messages::NotAnInstallation(InstallDir()), std::string(messages::kNoticeCaption), MB_ICONWARNING);
    return;
  }
  try {
    abortRequested_ = false;
    RunForm->show();
    KitWalkReport report;
    {
      FlagScope running(running_);
      report = RunPatchKit();
    }
    if (const std::optional<RunEndBox> box = RunEndMessage(abortRequested_, report))
      MessageBox(box->text, box->caption, box->flags);
    close();
  } catch (const std::exception& error) {
    // As the application object's handler would: the error box, and the window stays open.
    ShowException(error);
  }
}

void TMainForm::Btn2CancelClick() { close(); }

KitWalkReport TMainForm::RunPatchKit() { return pellorin::RunPatchKit(*this); }

void TMainForm::CopyFolderFiles(const std::string& folderName, KitWalkReport& report) {
  pellorin::CopyFolderFiles(*this, folderName, report);
}

void TMainForm::ApplyArchivePatch(const std::string& folderName) { pellorin::ApplyArchivePatch(*this, folderName); }

std::string TMainForm::InstallDir() const { return Label1->text().toStdString(); }

void TMainForm::SetProgressText(const std::string& text) { RunForm->Label2->setText(FromUtf8(text)); }

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  ShowMessageBox(FromUtf8(text), FromUtf8(caption), flags);
}

void TMainForm::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) CenterOnDesktop(*this);
  QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    // Cancel or the close box during a run stops the run; the OK handler then closes the
    // window, which ends the program.
    abortRequested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  emit Closed();
}

}  // namespace pellorin
