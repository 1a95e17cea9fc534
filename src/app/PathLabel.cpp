#include "app/PathLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace pellorin {

bool PathLabel::IsCut() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

bool PathLabel::event(QEvent* event) {
  // The text changes without telling anyone (the folder chooser writes it), so the tooltip
  // is settled when it is asked for.
  if (event->type() == QEvent::ToolTip) setToolTip(IsCut() ? text() : QString());
  return QLabel::event(event);
}

}  // namespace pellorin
