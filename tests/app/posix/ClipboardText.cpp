// Prints the text on the clipboard of the display in $DISPLAY: what Ctrl+C in a box of the
// program put there, for the tests that read a box as the player sees it.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  std::fwrite(text.data(), 1, static_cast<std::size_t>(text.size()), stdout);
  return 0;
}
