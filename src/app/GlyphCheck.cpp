/*
 * Finds characters in a window's texts that the fonts cannot draw and, when the environment asks
 * for it, logs them to a file. An event filter on the application catches each top-level window as
 * it is shown. The window and its child widgets are then reduced to plain text and tested one code
 * point at a time against their own fonts.
 */
#include "app/GlyphCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QWidget>
#include <utility>

namespace pellorin {
namespace {

// The text a control shows, as plain text.
QString ShownText(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    // Markup is stripped first, so that tags and entities are not tested as if they were shown;
    // AutoText labels are judged by the same guess that Qt offers for this.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) return box->title();
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) return edit->text();
  return {};
}

void AddUndrawn(const QWidget& widget, QStringList& found) {
  const QString text = ShownText(widget);
  if (text.isEmpty()) return;
  const QFontMetrics metrics(widget.font());
  // Going by UCS-4 code points keeps a surrogate pair together as one character.
  for (const char32_t code : text.toUcs4()) {
    // Spacing and line breaks take no glyph.
    if (QChar::isSpace(code) || QChar::category(code) == QChar::Other_Control) continue;
    if (!metrics.inFontUcs4(code)) {
      // Pads to at least four digits and never cuts: 0x41 gives "0041", 0x20BB7 stays "20BB7".
      const QString hex = QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
      found << QStringLiteral("U+%1 in 「%2」").arg(hex, text);
    }
  }
}

class ShownWindowChecker : public QObject {
public:
  ShownWindowChecker(QString reportPath, QObject* parent) : QObject(parent), reportPath_(std::move(reportPath)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) Report(*widget);
    // False lets the event go on to the window; the check only observes.
    return false;
  }

private:
  void Report(const QWidget& window) const {
    QFile report(reportPath_);
    // Appending keeps the entries of windows shown earlier; a file that cannot be opened drops the
    // report silently.
    if (!report.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QString title = window.windowTitle();
    QString lines = QStringLiteral("checked %1\n").arg(title);
    for (const QString& entry : UndrawnCharacters(window))
      lines += QStringLiteral("undrawn %1: %2\n").arg(title, entry);
    report.write(lines.toUtf8());
  }

  QString reportPath_;
};

}  // namespace

QStringList UndrawnCharacters(const QWidget& window) {
  QStringList found;
  AddUndrawn(window, found);
  // A window among the children (a dialog the window owns) is checked when it is shown itself.
  for (const QWidget* child : window.findChildren<QWidget*>()) {
    if (child->window() == &window) AddUndrawn(*child, found);
  }
  return found;
}

void ReportUndrawnCharactersWhenAsked() {
  const QString reportPath = qEnvironmentVariable("PELLORIN_GLYPH_REPORT");
  if (reportPath.isEmpty()) return;
  // The application owns the checker, which therefore lasts as long as events are delivered.
  qApp->installEventFilter(new ShownWindowChecker(reportPath, qApp));
}

}  // namespace pellorin
