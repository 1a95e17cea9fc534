#pragma once
// What the window tests share: one application object set up as the program sets up its
// own, a watchdog that ends a hung test, a driver that answers modal boxes, and a Wine-style
// prefix whose registry the main window reads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSetup.h"
#include "common/TempDir.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace pellorin::test {

// The one application object of a test program, made on first use.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "PellorinAppTest";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Window tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new QApplication(argc, argv);
    SetUpApplication(*made, QCoreApplication::applicationFilePath());
    QApplication::setQuitOnLastWindowClosed(false);
    return made;
  }();
  return *app;
}

// Ends the test program when a test runs longer than its limit: a box that nobody answers
// must fail the test, never hang it.
class Watchdog {
public:
  explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(60)) : thread_([this, limit] { Watch(limit); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
      std::fprintf(stderr, "watchdog: test still running after %lld s, giving up\n",
                   static_cast<long long>(limit.count()));
      std::_Exit(3);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// A message box as the user saw it.
struct BoxSeen {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString buttonText;
  int width = 0;   // of its client area
  QFont textFont;  // its text's, as drawn
  QString copied;  // what Ctrl+C in it put on the clipboard
};

// While it lives, every modal message box is recorded and answered with its OK button, a
// moment after it opens. Other modal windows go to onOtherModal, which must close them.
class ModalDriver {
public:
  ModalDriver() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  const std::vector<BoxSeen>& Seen() const { return seen_; }
  void Clear() { seen_.clear(); }
  std::function<void(QWidget&)> onOtherModal;

private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      QGuiApplication::clipboard()->clear();
      QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
      QApplication::sendEvent(box, &copy);
      BoxSeen seen{box->windowTitle(),
                   box->text(),
                   box->icon(),
                   ok != nullptr ? ok->text() : QString(),
                   box->width(),
                   label != nullptr ? label->font() : QFont(),
                   QGuiApplication::clipboard()->text()};
      seen_.push_back(seen);
      if (ok != nullptr) ok->click();
      else box->reject();
    } else if (onOtherModal) {
      onOtherModal(*modal);
    }
  }

  QTimer timer_;
  std::vector<BoxSeen> seen_;
};

// Lets the event loop run until done() holds or the time is up; returns done().
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// A Wine-style prefix whose system.reg holds the given lines under the game's key, or no
// such key when keyLines is empty; $WINEPREFIX names it while the object lives. Its drives
// are those Wine makes: C: (drive_c) and Z: (the host's root).
class FakePrefix {
public:
  explicit FakePrefix(const std::string& keyLines = {}) {
    std::string reg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";
    reg += "[Software\\\\Microsoft\\\\Windows] 1700000000\n#time=1d9e8f0a0b0c0d0\n\"Other\"=\"value\"\n\n";
    if (!keyLines.empty())
      reg += "[Software\\\\Morvessa\\\\Quiveran] 1700000000\n#time=1d9e8f0a0b0c0d0\n" + keyLines + "\n";
    WriteFile(dir_ / "system.reg", reg);
    MakeDirs(dir_ / "drive_c");
    MakeDirs(dir_ / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", dir_ / "dosdevices/c:");
    std::filesystem::create_directory_symlink("/", dir_ / "dosdevices/z:");
    const char* old = std::getenv("WINEPREFIX");
    if (old != nullptr) oldPrefix_ = old;
    hadPrefix_ = old != nullptr;
    setenv("WINEPREFIX", dir_.path().c_str(), 1);
  }
  ~FakePrefix() {
    if (hadPrefix_) setenv("WINEPREFIX", oldPrefix_.c_str(), 1);
    else unsetenv("WINEPREFIX");
  }
  FakePrefix(const FakePrefix&) = delete;
  FakePrefix& operator=(const FakePrefix&) = delete;

  const std::string& path() const { return dir_.path(); }
  // The host folder of drive C.
  std::string DriveC() const { return dir_ / "drive_c"; }

private:
  TempDir dir_;
  std::string oldPrefix_;
  bool hadPrefix_ = false;
};

// A patch kit: a folder holding a stand-in for the program's own file, which the forms are
// made with as the program's path.
class Kit {
public:
  Kit() { WriteFile(Program(), "the program"); }
  std::string Program() const { return dir_ / "Pellorin"; }
  std::string operator/(const std::string& relative) const { return dir_ / relative; }

private:
  TempDir dir_;
};

}  // namespace pellorin::test
