#pragma once
// The progress window: a fixed sentence, the path that the run works on, and the run's only
// Cancel button.
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace pellorin {

class TRunForm : public QWidget {
  Q_OBJECT

public:
  explicit TRunForm(QWidget* owner = nullptr);

  QLabel* Label1;
  QFrame* Panel1;
  QLabel* Label2;  // the progress text
  QPushButton* Button1;

  // Cancel: asks the main window's run to stop and hides this window. Nothing else closes
  // it.
  void Button1Click();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// The one progress window, created at start-up.
extern TRunForm* RunForm;

}  // namespace pellorin
