/*
 * Paints the group box itself in place of the style's drawing. The order matters: the frame comes
 * first, then a background patch that breaks its top line, then the caption on the patch.
 */
#include "app/FormGroupBox.h"

#include <qdrawutil.h>
#include <QFontMetrics>
#include <QPainter>

namespace pellorin {
namespace {

constexpr int kCaptionLeft = 8;
constexpr int kCaptionPadding = 2;

}  // namespace

int FormGroupBox::FrameTop() const { return fontMetrics().height() / 2; }

void FormGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An etched line: a shadow line with a light one beside it.
  const QRect frame = rect().adjusted(0, FrameTop(), 0, 0);
  qDrawShadeRect(&painter, frame, palette(), true, 1, 0);

  const QFontMetrics metrics = fontMetrics();
  // A caption 50 pixels wide gets a patch of 54, from x 8 up to 62.
  const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding, metrics.height());
  painter.fillRect(caption, palette().window());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}

}  // namespace pellorin
