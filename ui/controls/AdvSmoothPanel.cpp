/*
 * Draws rounded, gradient-filled panels and labels with Qt. TGDIPFill::Fill insets the rectangle
 * for the border and clips to a rounded path. It then paints either one top-to-bottom gradient or
 * two stacked halves (Color..ColorTo above, the mirror colours below), and finally strokes the
 * border. TAdvSmoothPanel stores a fill and a caption, and each setter calls update(); paintEvent
 * runs Fill and then draws the word-wrapped caption inside CaptionRect. TAdvPanel copies a
 * styler's colours and font weight into that state and repeats this whenever the styler emits
 * StyleChanged. TAdvSmoothLabel draws its text over an optional fill, using a gradient pen when it
 * has an end colour.
 */
#include "AdvSmoothPanel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

void TGDIPFill::Fill(QPainter& P, const QRectF& R) const {
    if (R.isEmpty()) {
        return;
    }
    // The pen is centred on the path, so insetting by half its width keeps the whole stroke inside
    // R; for example, BorderWidth 3 insets 1.5 px on each side.
    const qreal half = BorderWidth > 0 && BorderColor != clNone ? BorderWidth / 2.0 : 0;
    const QRectF area = R.adjusted(half, half, -half, -half);
    QPainterPath shape;
    shape.addRoundedRect(area, Rounding, Rounding);
    P.save();
    // Antialiasing is used only for rounded corners, so square panels keep crisp pixel edges.
    P.setRenderHint(QPainter::Antialiasing, Rounding > 0);
    P.setPen(Qt::NoPen);
    // A part whose start colour is clNone is left unpainted. It gets a flat colour when the type
    // is solid or the end colour is clNone, and otherwise a gradient from its top edge to its
    // bottom edge.
    auto gradient = [&](const QRectF& part, TColor from, int fromOpacity, TColor to, int toOpacity) {
        if (from == clNone) {
            return;
        }
        const QColor c0 = StyleColor(from, fromOpacity);
        if (GradientType == gtSolid || to == clNone) {
            P.fillRect(part, c0);
            return;
        }
        QLinearGradient g(part.topLeft(), part.bottomLeft());
        g.setColorAt(0, c0);
        g.setColorAt(1, StyleColor(to, toOpacity));
        P.fillRect(part, g);
    };
    // The rectangular fills below are cut to the rounded shape by this clip.
    P.setClipPath(shape);
    if (ColorMirror == clNone || GradientType == gtSolid) {
        gradient(area, Color, Opacity, ColorTo, OpacityTo);
    } else {
        // For example, an area from top 0.5 with height 29 gives mid 15, so each half is 14.5 px
        // tall.
        const qreal mid = area.top() + area.height() / 2;
        gradient(QRectF(area.left(), area.top(), area.width(), mid - area.top()), Color, Opacity, ColorTo,
                 OpacityTo);
        gradient(QRectF(area.left(), mid, area.width(), area.bottom() - mid), ColorMirror, OpacityMirror,
                 ColorMirrorTo, OpacityMirrorTo);
    }
    // Clipping is switched off before the stroke; otherwise the outer half of the border would be
    // cut by the same path.
    P.setClipping(false);
    if (BorderColor != clNone && BorderWidth > 0 && BorderOpacity > 0) {
        P.setPen(QPen(StyleColor(BorderColor, BorderOpacity), BorderWidth));
        P.setBrush(Qt::NoBrush);
        P.drawPath(shape);
    }
    // Restoring leaves the caller's pen, brush and render hints as they were.
    P.restore();
}

// ---------------------------------------------------------------------------------- smooth panel

TAdvSmoothPanel::TAdvSmoothPanel(QWidget* AParent) : QWidget(AParent) {}

void TAdvSmoothPanel::SetFill(const TGDIPFill& Value) {
    FFill = Value;
    update();
}

void TAdvSmoothPanel::SetBorderOpacity(int Value) {
    // Out-of-range values are pinned rather than rejected: 300 becomes 255 and -5 becomes 0.
    FFill.BorderOpacity = std::clamp(Value, 0, 255);
    update();
}

void TAdvSmoothPanel::SetCaption(const QString& Value) {
    FCaption = Value;
    update();
}

void TAdvSmoothPanel::SetCaptionColor(TColor Value) {
    FCaptionColor = Value;
    update();
}

void TAdvSmoothPanel::SetCaptionAlignment(Qt::Alignment Value) {
    FCaptionAlignment = Value;
    update();
}

QRect TAdvSmoothPanel::CaptionRect() const {
    // Keeps the caption clear of the corners and the border; for example, Rounding 10 with
    // BorderWidth 1 gives max(2, 5) + 1 = 6 px, and Rounding 0 gives 3 px.
    const int margin = std::max(2, FFill.Rounding / 2) + FFill.BorderWidth;
    return rect().adjusted(margin, margin, -margin, -margin);
}

void TAdvSmoothPanel::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    FFill.Fill(p, QRectF(rect()));
    if (!FCaption.isEmpty()) {
        p.setFont(font());
        p.setPen(StyleColor(FCaptionColor));
        p.drawText(CaptionRect(), int(FCaptionAlignment) | Qt::TextWordWrap, FCaption);
    }
}

// --------------------------------------------------------------------------------- styled panel

TAdvPanel::TAdvPanel(QWidget* AParent) : TAdvSmoothPanel(AParent) {}

void TAdvPanel::SetStyler(TAdvPanelStyler* Value) {
    // The old styler's connection is dropped first so it no longer repaints this panel;
    // disconnecting a default-constructed connection does nothing.
    disconnect(FStylerConnection);
    FStyler = Value;
    if (Value) {
        FStylerConnection = connect(Value, &TAdvCustomStyler::StyleChanged, this, &TAdvPanel::ApplyStyler);
        // The look is applied at once; a null styler keeps the current fill and font.
        ApplyStyler();
    }
}

void TAdvPanel::ApplyStyler() {
    if (!FStyler) {
        return;
    }
    // Starting from the current fill keeps Rounding, BorderWidth and BorderOpacity, which the
    // styler does not set.
    TGDIPFill f = Fill();
    f.Color = FStyler->Colors.Color;
    f.ColorTo = FStyler->Colors.ColorTo;
    f.ColorMirror = FStyler->Colors.ColorMirror;
    f.ColorMirrorTo = FStyler->Colors.ColorMirrorTo;
    // Styler colours are always painted fully opaque as a vertical gradient.
    f.Opacity = f.OpacityTo = f.OpacityMirror = f.OpacityMirrorTo = 255;
    f.GradientType = TGDIPFill::gtVertical;
    f.BorderColor = FStyler->BorderColor;
    SetFill(f);
    SetCaptionColor(FStyler->FontColor);
    // The caption in paintEvent is drawn in font(), so this setFont decides its weight.
    QFont bold = font();
    bold.setBold(FStyler->FontBold);
    setFont(bold);
}

// --------------------------------------------------------------------------------- smooth label

TAdvSmoothLabel::TAdvSmoothLabel(QWidget* AParent) : QWidget(AParent) {
    // With both colours clNone, Fill paints neither background nor border, so the parent shows
    // through.
    FFill.Color = clNone;
    FFill.BorderColor = clNone;
}

void TAdvSmoothLabel::SetCaption(const QString& Value) {
    FCaption = Value;
    // sizeHint depends on the caption, so layouts must be told the size changed.
    updateGeometry();
    update();
}

void TAdvSmoothLabel::SetColors(TColor AColorStart, TColor AColorEnd) {
    FColorStart = AColorStart;
    FColorEnd = AColorEnd;
    update();
}

void TAdvSmoothLabel::SetAlignment(Qt::Alignment Value) {
    FAlignment = Value;
    update();
}

void TAdvSmoothLabel::SetFill(const TGDIPFill& Value) {
    FFill = Value;
    update();
}

QSize TAdvSmoothLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // The extra 4 px of width matches the 2 px side insets in paintEvent.
    return {fm.horizontalAdvance(FCaption) + 4, fm.height() + 2};
}

void TAdvSmoothLabel::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    FFill.Fill(p, QRectF(rect()));
    // With no text or no start colour, only the fill is drawn.
    if (FCaption.isEmpty() || FColorStart == clNone) {
        return;
    }
    p.setFont(font());
    const QRect r = rect().adjusted(2, 0, -2, 0);
    if (FColorEnd == clNone) {
        p.setPen(StyleColor(FColorStart));
    } else {
        // The gradient spans the text's bounding box rather than the widget, so the full
        // start-to-end range falls on the glyphs whatever the label's height.
        const QRect text = p.fontMetrics().boundingRect(r, int(FAlignment) | Qt::TextWordWrap, FCaption);
        QLinearGradient g(text.topLeft(), text.bottomLeft());
        g.setColorAt(0, StyleColor(FColorStart));
        g.setColorAt(1, StyleColor(FColorEnd));
        p.setPen(QPen(QBrush(g), 1));
    }
    p.drawText(r, int(FAlignment) | Qt::TextWordWrap, FCaption);
}
