#include "app/MessageBoxes.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpacerItem>

#include "app/FormLook.h"
#include "patch/RunHost.h"

namespace pellorin {
namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0u) {
    case MB_ICONSTOP:
      return QMessageBox::Critical;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    default:
      return QMessageBox::NoIcon;
  }
}

// Beside its caption, a title bar holds the window's icon and up to three buttons.
constexpr int kTitleBarRoom = 128;

// A box is sized for its text alone, and a short text would cut its caption: it is made at
// least as wide as the caption in a bold title font, with room for the title bar's buttons.
void MakeRoomForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// A box whose Ctrl+C copies what it shows, as a Windows box's does, on every host.
class FormMessageBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!event->matches(QKeySequence::Copy)) {
      QMessageBox::keyPressEvent(event);
      return;
    }
    QStringList buttonTexts;
    for (const QAbstractButton* button : buttons()) buttonTexts << button->text();
    QGuiApplication::clipboard()->setText(BoxClipboardText(windowTitle(), text(), buttonTexts));
  }
};

}  // namespace

void ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
  FormMessageBox box(IconOf(flags), caption, text, QMessageBox::Ok);
  // Messages carry paths and system texts, which must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  // The application's message font would be the system's; a box reads as the windows do.
  box.setFont(FormFont());
  MakeRoomForCaption(box);
  box.exec();
}

QString BoxClipboardText(const QString& caption, const QString& text, const QStringList& buttons) {
  const QString rule = QStringLiteral("---------------------------\n");
  return rule + caption + QLatin1Char('\n') + rule + text + QLatin1Char('\n') + rule +
         buttons.join(QStringLiteral("   ")) + QStringLiteral("   \n") + rule;
}

QString WithFullStop(const QString& message) {
  if (message.endsWith(QLatin1Char('.')) || message.endsWith(QChar(0x3002))) return message;
  return message + QLatin1Char('.');
}

void ShowException(const std::exception& error) {
  ShowMessageBox(WithFullStop(QString::fromUtf8(error.what())), QCoreApplication::applicationName(), MB_ICONSTOP);
}

}  // namespace pellorin
