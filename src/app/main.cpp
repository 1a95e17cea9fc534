// Pellorin: brings an installed copy of Quiveran up to date from the patch kit that holds
// this program. No command-line options; the exit code is 0 whenever the program returns.
#include <QApplication>
#include <exception>

#include "app/AppSetup.h"
#include "app/Forms.h"
#include "app/GlyphCheck.h"
#include "app/Main.h"
#include "app/MessageBoxes.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  pellorin::SetUpApplication(app);
  pellorin::ReportUndrawnCharactersWhenAsked();
  // The progress window stays visible after the run; closing the main window alone ends
  // the program.
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    pellorin::ApplicationForms forms(QCoreApplication::applicationFilePath().toStdString());
    // exit, not quit: quit first asks every window to close, and the progress window, which
    // only its Cancel hides, would refuse.
    QObject::connect(
        pellorin::MainForm, &pellorin::TMainForm::Closed, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    pellorin::MainForm->show();
    QApplication::exec();
  } catch (const std::exception& error) {
    pellorin::ShowException(error);
  }
  return 0;
}
