/*
 * Lets the player type a folder or pick one in the tree, with the edit field as the only holder of
 * the choice until OK. Each showing loads the field from the main window's Label1, a tree
 * selection overwrites it, and OK writes it back. MainForm must therefore be set before the dialog
 * is shown.
 */
#include "app/SetPath.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/DirTree.h"
#include "app/FormLook.h"
#include "app/Main.h"
#include "platform/WinPath.h"

namespace pellorin {

TSetPathForm* SetPathForm = nullptr;

TSetPathForm::TSetPathForm(QWidget* owner) : QDialog(owner, Qt::Dialog | FixedBorderHints()) {
  setObjectName(QStringLiteral("SetPathForm"));
  SetUpForm(*this, QStringLiteral("選擇資料夾"), 292, 273);
  setSizeGripEnabled(false);

  Label1 = FixedLabel(this, "Label1", QStringLiteral("請選擇安裝資料夾。"), 8, 8, 273, 13);
  Label2 = FixedLabel(this, "Label2", QStringLiteral("路徑："), 8, 24, 273, 13);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(8, 40, 273, 21);

  Label3 = FixedLabel(this, "Label3", QStringLiteral("目錄："), 8, 64, 273, 13);

  LsDirTree211 = new TLsDirTree21(this);
  LsDirTree211->setObjectName(QStringLiteral("LsDirTree211"));
  LsDirTree211->setGeometry(8, 80, 273, 153);
  LsDirTree211->setIndentation(19);

  Button1 = FixedButton(this, "Button1", QStringLiteral("確定"), 152, 240, 65, 25);
  Button2 = FixedButton(this, "Button2", QStringLiteral("取消"), 224, 240, 57, 25);

  setTabOrder(Edit1, LsDirTree211);
  setTabOrder(LsDirTree211, Button1);
  setTabOrder(Button1, Button2);

  connect(LsDirTree211, &TLsDirTree21::DirChange, this, &TSetPathForm::LsDirTree211DirChange);
  connect(Button1, &QPushButton::clicked, this, &TSetPathForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TSetPathForm::Button2Click);
}

void TSetPathForm::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, for example on restoring a minimized window;
  // reloading then would wipe out what the player had typed.
  if (!event->spontaneous()) {
    FormShow();
    CenterOnDesktop(*this);
  }
  QDialog::showEvent(event);
}

void TSetPathForm::keyPressEvent(QKeyEvent* event) {
  // No button is the cancel button, so Escape does not close the window.
  if (event->key() == Qt::Key_Escape) event->ignore();
  else QDialog::keyPressEvent(event);
}

void TSetPathForm::FormShow() { Edit1->setText(MainForm->Label1->text()); }

// One way only: typing in the field does not move the tree.
void TSetPathForm::LsDirTree211DirChange(const QString& path) { Edit1->setText(path); }

void TSetPathForm::Button1Click() {
  // Label1 is what TMainForm::InstallDir() returns, so this sets the run's target.
  MainForm->Label1->setText(QString::fromStdString(ChosenFolderText(Edit1->text().toStdString())));
  close();
}

// Label1 stays untouched, and the next showing replaces the abandoned text.
void TSetPathForm::Button2Click() { close(); }

}  // namespace pellorin
