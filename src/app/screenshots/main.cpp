// Writes pictures of the three windows, drawn by the real widgets: main-window.png,
// folder-chooser.png and progress-window.png in the given folder. The main window reads the
// installation folder from the registry of $WINEPREFIX, as the program does.
//   PellorinScreenshots OUTDIR PROGRAM_PATH
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <exception>

#include "app/AppSetup.h"
#include "app/DirTree.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "app/RunPatch.h"
#include "app/SetPath.h"

namespace {

// Lets the event loop run for a while, so that the tree lists its folders.
void Settle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget& window, const QDir& folder, const char* name) {
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (window.grab().save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

// Opens the tree down to the folder and selects it, as a user picking it would.
void PickInTree(pellorin::TLsDirTree21& tree, const QString& folder) {
  const QModelIndex index = tree.IndexOf(folder);
  if (!index.isValid()) return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree.expand(up);
  tree.setCurrentIndex(index);
  tree.scrollTo(index, QAbstractItemView::PositionAtCenter);
  Settle(200);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR PROGRAM_PATH\n", argv[0]);
    return 2;
  }
  pellorin::SetUpApplication(app, QString::fromLocal8Bit(argv[2]));
  const QDir out(QString::fromLocal8Bit(argv[1]));
  try {
    pellorin::ApplicationForms forms(argv[2]);
    using pellorin::MainForm;
    using pellorin::RunForm;
    using pellorin::SetPathForm;

    MainForm->show();
    Settle(200);
    bool ok = Save(*MainForm, out, "main-window.png");

    // The folder chooser as the browse button opens it, with the installation folder picked.
    SetPathForm->show();
    PickInTree(*SetPathForm->LsDirTree211, MainForm->Label1->text());
    ok = Save(*SetPathForm, out, "folder-chooser.png") && ok;
    SetPathForm->hide();

    // The progress window while the items archive is patched.
    RunForm->show();
    MainForm->SetProgressText(MainForm->InstallDir() + "sollowen\\data\\items.rpq");
    Settle(200);
    ok = Save(*RunForm, out, "progress-window.png") && ok;
    return ok ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
