#pragma once
// Smooth panels and labels: TAdvSmoothPanel (a panel drawn from a TGDIPFill: a two-part gradient
// with four opacities and a border with its own opacity, plus a caption), TAdvPanel (a smooth panel
// whose fill, border and caption font come from a TAdvPanelStyler) and TAdvSmoothLabel (text drawn
// with a vertical colour gradient). They paint from their own size and font, so the resize helper
// scales them like any widget. Main thread only.

#include "AdvStyler.h"

#include <QPointer>
#include <QWidget>

// The fill of a smooth control. Colours are TColor values (clNone: that part not drawn; a mirror
// colour clNone: one gradient over the whole height). Opacities run from 0 (clear) to 255.
struct TGDIPFill {
    enum TGradientType { gtSolid, gtVertical };

    TColor Color = clWhite;
    TColor ColorTo = clNone;
    TColor ColorMirror = clNone;
    TColor ColorMirrorTo = clNone;
    int Opacity = 255;
    int OpacityTo = 255;
    int OpacityMirror = 255;
    int OpacityMirrorTo = 255;
    TGradientType GradientType = gtVertical;
    TColor BorderColor = clSilver;
    int BorderOpacity = 255;
    int BorderWidth = 1;
    int Rounding = 0;  // corner radius in pixels

    bool operator==(const TGDIPFill&) const = default;

    // Paints the fill into R.
    void Fill(QPainter& P, const QRectF& R) const;
};

class TAdvSmoothPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int BorderOpacity READ BorderOpacity WRITE SetBorderOpacity)
public:
    explicit TAdvSmoothPanel(QWidget* AParent = nullptr);

    const TGDIPFill& Fill() const { return FFill; }
    void SetFill(const TGDIPFill& Value);
    int BorderOpacity() const { return FFill.BorderOpacity; }
    // Clamped to 0 .. 255.
    void SetBorderOpacity(int Value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TColor CaptionColor() const { return FCaptionColor; }
    void SetCaptionColor(TColor Value);
    Qt::Alignment CaptionAlignment() const { return FCaptionAlignment; }
    void SetCaptionAlignment(Qt::Alignment Value);
    // The room the caption is drawn in, wrapped at its words: the panel inside its border and
    // rounding.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TGDIPFill FFill;
    QString FCaption;
    TColor FCaptionColor = clBlack;
    Qt::Alignment FCaptionAlignment = Qt::AlignCenter;
};

// A gradient panel that takes its look from a panel styler and follows the styler's changes.
class TAdvPanel : public TAdvSmoothPanel {
    Q_OBJECT
public:
    explicit TAdvPanel(QWidget* AParent = nullptr);

    TAdvPanelStyler* Styler() const { return FStyler; }
    void SetStyler(TAdvPanelStyler* Value);

private:
    void ApplyStyler();

    QPointer<TAdvPanelStyler> FStyler;
    QMetaObject::Connection FStylerConnection;
};

class TAdvSmoothLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TAdvSmoothLabel(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    // The text's colour runs from ColorStart (top) to ColorEnd (bottom); clNone for ColorEnd: one colour.
    TColor ColorStart() const { return FColorStart; }
    TColor ColorEnd() const { return FColorEnd; }
    void SetColors(TColor AColorStart, TColor AColorEnd);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value);
    // A background fill; Color clNone (the default) leaves the parent showing.
    const TGDIPFill& Fill() const { return FFill; }
    void SetFill(const TGDIPFill& Value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FCaption;
    TColor FColorStart = clBlack;
    TColor FColorEnd = clNone;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    TGDIPFill FFill;
};
