#pragma once
// The main window: shows the installation folder that the registry names, lets the user
// pick another one, starts the patch run on OK and ends the program on Cancel. It holds the
// run's state and is the run's host. OK on a folder that is not the game's (no "sollowen"
// folder in it) asks for the folder to be chosen and starts nothing.
#include <QWidget>
#include <string>

#include "patch/KitWalk.h"
#include "patch/RunHost.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace pellorin {

class TMainForm : public QWidget, public RunHost {
  Q_OBJECT

public:
  // executablePath: the program's own file; its folder is the kit. Reads the installation
  // folder from the registry; a "workpath" value of a type other than a string raises the
  // registry's error.
  explicit TMainForm(const std::string& executablePath, QWidget* owner = nullptr);

  QFrame* CoolBar1;
  QLabel* Image1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QGroupBox* GroupBox1;
  QLabel* Label1;  // the installation folder
  QPushButton* BitBtn1;
  QPushButton* Button1;
  QPushButton* Btn2Cancel;

  void BitBtn1Click();
  void Button1Click();
  void Btn2CancelClick();

  // The run: thin calls into the patch layer with this window as the host.
  KitWalkReport RunPatchKit();
  void CopyFolderFiles(const std::string& folderName, KitWalkReport& report);
  void ApplyArchivePatch(const std::string& folderName);

  // RunHost
  std::string KitDir() const override { return kitDir_; }
  std::string InstallDir() const override;
  bool AbortRequested() const override { return abortRequested_; }
  void SetAbortRequested(bool value) override { abortRequested_ = value; }
  void SetProgressText(const std::string& text) override;
  void ProcessMessages() override;
  void MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

signals:
  // The window has closed: the program ends.
  void Closed();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildLayout();
  void ReadInstallDir();

  std::string kitDir_;
  bool abortRequested_ = false;
  bool running_ = false;
};

// The one main window, created first at start-up.
extern TMainForm* MainForm;

}  // namespace pellorin
