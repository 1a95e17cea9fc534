#include "app/FormLook.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace pellorin {
namespace {

// The push button of the program's forms: Return clicks it when it has the focus, as Space
// does.
class FormButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
      QPushButton::keyPressEvent(event);
      return;
    }
    if (!event->isAutoRepeat()) click();
  }
};

// None of the windows has a minimise box, yet a window manager may offer one all the same
// (openbox keeps it whatever the hints say): a minimised window is shown again at once, so
// that a window, and above all the progress window's Cancel, is never out of reach.
class StaysRestored : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      auto* window = static_cast<QWidget*>(watched);
      if (window->isMinimized())
        QTimer::singleShot(0, window, [window] { window->setWindowState(window->windowState() & ~Qt::WindowMinimized); });
    }
    return false;
  }
};

}  // namespace

Qt::WindowFlags FixedBorderHints() {
  return Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

Qt::WindowFlags FixedBorderHintsWithoutButtons() {
  return Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

QFont PixelFont(const QString& family, int pixelHeight) {
  QFont font(family);
  font.setPixelSize(pixelHeight);
  return font;
}

QFont FormFont() { return PixelFont(QStringLiteral("MS Sans Serif"), 11); }

void SetUpForm(QWidget& form, const QString& caption, int clientWidth, int clientHeight) {
  form.setWindowTitle(caption);
  form.setFixedSize(clientWidth, clientHeight);
  form.setFont(FormFont());
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  form.installEventFilter(new StaysRestored(&form));
}

void CenterOnDesktop(QWidget& window) {
  const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

QLabel* FixedLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height) {
  return PlaceLabel(new QLabel(parent), name, text, left, top, width, height);
}

QLabel* PlaceLabel(QLabel* label, const char* name, const QString& text, int left, int top, int width, int height) {
  label->setText(text);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(left, top, width, height);
  return label;
}

QPushButton* FixedButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                         int height) {
  auto* button = new FormButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setGeometry(left, top, width, height);
  return button;
}

}  // namespace pellorin
