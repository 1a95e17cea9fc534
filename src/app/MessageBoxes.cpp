#include "app/MessageBoxes.h"

#include <QCoreApplication>
#include <QMessageBox>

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

}  // namespace

void ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
  QMessageBox box(IconOf(flags), caption, text, QMessageBox::Ok);
  // Messages carry paths and system texts, which must never be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString WithFullStop(const QString& message) {
  if (message.endsWith(QLatin1Char('.')) || message.endsWith(QChar(0x3002))) return message;
  return message + QLatin1Char('.');
}

void ShowException(const std::exception& error) {
  ShowMessageBox(WithFullStop(QString::fromUtf8(error.what())), QCoreApplication::applicationName(), MB_ICONSTOP);
}

}  // namespace pellorin
