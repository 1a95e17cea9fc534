#include "app/OneRunStart.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QWidget>
#include <QWindow>

#include "app/KeyboardFocus.h"
#include "app/MessageBoxes.h"
#include "patch/Messages.h"
#include "patch/RunHost.h"

namespace pellorin {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// On top of the other windows, and asked for the keyboard, which a window manager may refuse
// to a program the player is not using.
void ComeToFront(QWidget& window) {
  QWidget* front = QApplication::activeModalWidget();
  if (front == nullptr) front = &window;
  if (front->isMinimized()) front->showNormal();
  front->raise();
  // Even when the toolkit still takes the window for the active one: the focus may have gone
  // to the later start's box and not come back.
  if (QWindow* handle = front->windowHandle()) GiveKeyboardNow(*handle);
}

}  // namespace

RunStart StartTheOnlyRun() {
  RunStart start;
  RunLock::Outcome outcome = RunLock::Outcome::Unavailable;
  start.lock = RunLock::Take(outcome);
  if (outcome != RunLock::Outcome::HeldByOther) return start;
  start.goOn = false;
  ShowMessageBox(FromUtf8(messages::kAlreadyRunning), FromUtf8(messages::kRunCaption), MB_ICONWARNING);
  // Once the box is answered, so that the first run's window is what the player meets next.
  BringOtherRunToFront(kMainWindowCaption);
  return start;
}

void ComeToFrontOnRequest(QWidget& window) {
  const QString path = QString::fromStdString(RunFrontRequestPath());
  if (path.isEmpty()) return;
  auto* watcher = new QFileSystemWatcher(QStringList{path}, &window);
  QObject::connect(watcher, &QFileSystemWatcher::fileChanged, &window, [watcher, path, &window] {
    // A watcher lets go of a file that was removed and made again.
    if (!watcher->files().contains(path)) watcher->addPath(path);
    ComeToFront(window);
  });
}

}  // namespace pellorin
