#pragma once
// The folder chooser: the installation folder typed by hand or picked in a directory tree.
// OK writes it, with one separator appended, into the main window's Label1.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellorin {

class TLsDirTree21;

class TSetPathForm : public QDialog {
  Q_OBJECT

public:
  explicit TSetPathForm(QWidget* owner = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit1;  // the folder text
  QLabel* Label3;
  TLsDirTree21* LsDirTree211;
  QPushButton* Button1;
  QPushButton* Button2;

  void FormShow();
  void LsDirTree211DirChange(const QString& path);
  void Button1Click();
  void Button2Click();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The one folder chooser, created at start-up.
extern TSetPathForm* SetPathForm;

}  // namespace pellorin
