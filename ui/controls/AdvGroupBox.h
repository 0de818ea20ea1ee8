#pragma once
// TAdvGroupBox: a group box whose frame has its own colour and style (none, single, double line),
// which the pages use to flag settings (a blue double border while a value differs from its
// preset, a grey single one otherwise). The caption sits on the frame's top line. Transparent lets
// the parent show through; otherwise the box fills with its palette's window colour. Main thread
// only.

#include "Lib.Rtl.h"

#include <QGroupBox>

class TAdvGroupBox : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ title WRITE setTitle)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    enum TBorderStyle { bsNone, bsSingle, bsDouble };

    explicit TAdvGroupBox(QWidget* AParent = nullptr);

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // The frame's rectangle (below the caption's middle).
    QRect FrameRect() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TColor FBorderColor = 0x808080;  // grey
    TBorderStyle FBorderStyle = bsSingle;
    bool FTransparent = true;
};
