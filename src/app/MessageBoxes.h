#pragma once
// The program's message boxes: those that the run asks for, and the error box that shows an
// exception the way the application object does.
#include <QString>
#include <QStringList>
#include <exception>

namespace pellorin {

// Shows a modal box with the text, the caption, an OK button and the icon that the flags
// name (MB_ICONSTOP, MB_ICONWARNING; none for MB_OK) in the windows' font, and waits until it
// is closed. Ctrl+C in the box puts its caption, text and buttons on the clipboard, laid out
// as a Windows box gives them (BoxClipboardText).
void ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

// The caption, the text and the buttons' texts between rules of dashes, as Ctrl+C in a
// Windows message box copies them.
QString BoxClipboardText(const QString& caption, const QString& text, const QStringList& buttons);

// The message with a full stop added when it does not already end in one ("." or "。").
QString WithFullStop(const QString& message);

// The error box: the exception's message with a full stop, the application's title as
// caption, a stop icon and OK.
void ShowException(const std::exception& error);

}  // namespace pellorin
