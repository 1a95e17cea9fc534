#include "app/RunPatch.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/FormLook.h"
#include "app/Main.h"

namespace pellorin {

TRunForm* RunForm = nullptr;

TRunForm::TRunForm(QWidget* owner) : QWidget(owner, Qt::Dialog | FixedBorderHintsWithoutButtons()) {
  setObjectName(QStringLiteral("RunForm"));
  SetUpForm(*this, QStringLiteral("檔案正在更新中,請等待..."), 450, 93);

  Label1 = FixedLabel(this, "Label1", QStringLiteral("Quiveran更新程式正在更新您要求的檔案。"), 16, 8, 417, 13);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  Panel1->setLayoutDirection(Qt::LeftToRight);
  Panel1->setGeometry(8, 32, 433, 49);

  Label2 = FixedLabel(Panel1, "Label2", QStringLiteral("C:\\"), 8, 14, 345, 13);
  Button1 = FixedButton(Panel1, "Button1", QStringLiteral("取消"), 360, 10, 65, 25);
  connect(Button1, &QPushButton::clicked, this, &TRunForm::Button1Click);
}

void TRunForm::Button1Click() {
  MainForm->SetAbortRequested(true);
  // Closing this window only hides it; the object stays and can be shown again.
  hide();
}

void TRunForm::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) CenterOnDesktop(*this);
  QWidget::showEvent(event);
}

void TRunForm::closeEvent(QCloseEvent* event) {
  // The window has no close box: a close asked for otherwise (a window manager's key, say)
  // would hide it without stopping the run, so only Cancel hides it.
  event->ignore();
}

}  // namespace pellorin
