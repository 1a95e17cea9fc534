#pragma once
// The group box of the program's forms: the frame's top line runs through the middle of the
// caption, which sits on the window's background 8 pixels from the left edge.
// Controls placed inside at the layout's positions then lie within the frame.
#include <QGroupBox>

namespace pellorin {

class FormGroupBox : public QGroupBox {
  Q_OBJECT

public:
  using QGroupBox::QGroupBox;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // Where the frame's top line runs: half the caption's height down.
  int FrameTop() const;
};

}  // namespace pellorin
