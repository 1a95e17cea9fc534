#pragma once
// A label for a path that may be longer than the label is wide: the text is cut at the
// label's right edge, and the whole text is then the label's tooltip.
#include <QLabel>

namespace pellorin {

class PathLabel : public QLabel {
  Q_OBJECT

public:
  using QLabel::QLabel;

protected:
  bool event(QEvent* event) override;

private:
  // True when the text does not fit the label's width.
  bool IsCut() const;
};

}  // namespace pellorin
