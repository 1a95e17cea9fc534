// Pellorin: brings an installed copy of Quiveran up to date from the patch kit that holds
// this program. No command-line options; the exit code is 0 whenever the program returns.
#include <QApplication>
#include <exception>

#include "app/AppSetup.h"
#include "app/Forms.h"
#include "app/GlyphCheck.h"
#include "app/Main.h"
#include "app/MessageBoxes.h"
#include "app/OneRunStart.h"
#include "platform/ExecutablePath.h"

int main(int argc, char* argv[]) {
  // The kit is the folder the player started the program from, a link's own folder too:
  // asked first, while the current folder is still the one the path was given against.
  const std::string program = pellorin::StartedProgramPath();
  QApplication app(argc, argv);
  pellorin::SetUpApplication(app, QString::fromStdString(program));
  pellorin::ReportUndrawnCharactersWhenAsked();
  // A second start tells the player and ends before anything is read or written.
  const pellorin::RunStart start = pellorin::StartTheOnlyRun();
  if (!start.goOn) return 0;
  // The progress window stays visible after the run; closing the main window alone ends
  // the program.
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    pellorin::ApplicationForms forms(program);
    // exit, not quit: quit first asks every window to close, and the progress window, which
    // only its Cancel hides, would refuse.
    QObject::connect(
        pellorin::MainForm, &pellorin::TMainForm::Closed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    pellorin::ComeToFrontOnRequest(*pellorin::MainForm);
    pellorin::MainForm->show();
    QApplication::exec();
  } catch (const std::exception& error) {
    pellorin::ShowException(error);
  }
  return 0;
}
