/*
 * Turns stored colour values into QColor, paints one- or two-part vertical gradients, and loads
 * the stylers' colours from a table of five built-in looks. Each styler's SetStyle uses its enum
 * value as the table index, so the first five enumerators must keep the table's order; the custom
 * value never indexes it and leaves the colours alone. Every SetStyle and AssignColors ends with
 * Changed(), so controls repaint once after all colours have been set. Colours stay as stored
 * values until paint time, when system colours are read from the current application palette.
 */
#include "AdvStyler.h"

#include <QApplication>
#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>

// Returns an invalid colour for none and default, so callers keep their own colour. System colours
// are resolved from the application palette at each call, so a palette change shows at the next
// paint. Any other value is split into its red, green and blue parts.
QColor ColorToQColor(TColor Color) {
    if (Color == clNone || Color == clDefault) {
        return QColor();
    }
    if (IsSystemColor(Color)) {
        const QPalette palette = QApplication::palette();
        switch (Color & 0xFF) {
            case 5:
                return palette.color(QPalette::Base);  // clWindow
            case 8:
                return palette.color(QPalette::Text);  // clWindowText
            case 13:
                return palette.color(QPalette::Highlight);  // clHighlight
            case 14:
                return palette.color(QPalette::HighlightedText);  // clHighlightText
            case 15:
                return palette.color(QPalette::Button);  // clBtnFace
            case 16:
                return palette.color(QPalette::Dark);  // clBtnShadow
            case 17:
                return palette.color(QPalette::Disabled, QPalette::Text);  // clGrayText
            case 18:
                return palette.color(QPalette::ButtonText);  // clBtnText
            case 20:
                return palette.color(QPalette::Light);  // clBtnHighlight
            case 21:
                return palette.color(QPalette::Shadow);  // cl3DDkShadow
            case 24:
                return palette.color(QPalette::ToolTipBase);  // clInfoBk
            // System colours without a case of their own fall back to the window colour.
            default:
                return palette.color(QPalette::Window);
        }
    }
    return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

// Opacity is clamped, so 300 becomes 255 and -5 becomes 0. An invalid colour is returned without
// an alpha, so it stays invalid.
QColor StyleColor(TColor Color, int Opacity) {
    QColor c = ColorToQColor(Color);
    if (c.isValid()) {
        c.setAlpha(std::clamp(Opacity, 0, 255));
    }
    return c;
}

// Draws nothing for an empty rect or when Color is none, and a ColorTo of none gives a solid fill.
// Antialiasing is used only for rounded corners. save and restore return the caller's pen, brush
// and clip.
void PaintGradient(QPainter& P, const QRectF& R, const TGradientColors& C, int Opacity, int OpacityMirror,
                   qreal Radius) {
    if (C.Color == clNone || R.isEmpty()) {
        return;
    }
    const QColor from = StyleColor(C.Color, Opacity);
    const QColor to = C.ColorTo == clNone ? from : StyleColor(C.ColorTo, Opacity);
    QPainterPath clip;
    clip.addRoundedRect(R, Radius, Radius);
    P.save();
    P.setRenderHint(QPainter::Antialiasing, Radius > 0);
    P.setPen(Qt::NoPen);
    if (C.ColorMirror == clNone) {
        QLinearGradient g(R.topLeft(), R.bottomLeft());
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        P.setBrush(g);
        P.drawPath(clip);
    } else {
        const QColor mirror = StyleColor(C.ColorMirror, OpacityMirror);
        const QColor mirrorTo =
            C.ColorMirrorTo == clNone ? mirror : StyleColor(C.ColorMirrorTo, OpacityMirror);
        // With mirror colours the rect is split at half its height, clipped to the rounded
        // outline. For example, top 10 and height 40 give an upper half from 10 to 30 and a lower
        // half from 30 to 50, each with its own opacity.
        const qreal mid = R.top() + R.height() / 2;
        P.setClipPath(clip);
        QRectF upper(R.left(), R.top(), R.width(), mid - R.top());
        QRectF lower(R.left(), mid, R.width(), R.bottom() - mid);
        QLinearGradient g1(upper.topLeft(), upper.bottomLeft());
        g1.setColorAt(0, from);
        g1.setColorAt(1, to);
        P.fillRect(upper, g1);
        QLinearGradient g2(lower.topLeft(), lower.bottomLeft());
        g2.setColorAt(0, mirror);
        g2.setColorAt(1, mirrorTo);
        P.fillRect(lower, g2);
    }
    P.restore();
}

namespace {

// The colours one built-in look gives every styler.
struct TLook {
    // One set of gradients and plain colours, copied field by field into whichever styler loads
    // the look.
    TGradientColors Strip, Page, Tab, TabSelected, Hot, Down, Panel;
    TColor Border, Text, TextSelected, Caption, PanelFont, Menu, MenuTo, MenuIcon, MenuIconTo;
};

// Builds the colour from red, green and blue at compile time, so the look table below needs no
// run-time setup.
constexpr TColor C(int R, int G, int B) {
    return RGBToColor(R, G, B);
}

// The warm highlight that every look but Windows 7 uses for hot and pressed buttons and tabs.
constexpr TGradientColors WarmHot{C(255, 247, 202), C(255, 228, 140), C(255, 222, 105), C(255, 236, 166)};
constexpr TGradientColors WarmDown{C(255, 203, 109), C(255, 188, 86), C(255, 171, 63), C(255, 213, 129)};

// Indexed by the style ordinal shared by all stylers: 2007 Luna, Windows 7, 2010 blue, silver, black.
const TLook Looks[5] = {
    {.Strip = {C(191, 219, 255), C(191, 219, 255)},
     .Page = {C(219, 230, 244), C(201, 217, 237), C(201, 217, 237), C(231, 242, 255)},
     .Tab = {C(191, 219, 255), C(191, 219, 255)},
     .TabSelected = {C(255, 255, 255), C(232, 240, 252)},
     .Hot = {C(255, 252, 217), C(255, 231, 144), C(255, 215, 76), C(255, 231, 144)},
     .Down = {C(255, 189, 105), C(255, 167, 77), C(255, 148, 47), C(255, 195, 116)},
     .Panel = {C(227, 239, 255), C(175, 210, 255)},
     .Border = C(101, 147, 207),
     .Text = C(21, 66, 139),
     .TextSelected = C(21, 66, 139),
     .Caption = C(62, 106, 170),
     .PanelFont = C(21, 66, 139),
     .Menu = C(250, 250, 250),
     .MenuTo = C(250, 250, 250),
     .MenuIcon = C(233, 238, 238),
     .MenuIconTo = C(233, 238, 238)},
    {.Strip = {C(223, 233, 245), C(223, 233, 245)},
     .Page = {C(255, 255, 255), C(236, 241, 248), C(236, 241, 248), C(223, 233, 245)},
     .Tab = {C(223, 233, 245), C(223, 233, 245)},
     .TabSelected = {C(255, 255, 255), C(255, 255, 255)},
     .Hot = {C(232, 242, 253), C(205, 228, 252), C(193, 220, 251), C(212, 233, 253)},
     .Down = {C(194, 220, 243), C(164, 201, 238), C(145, 191, 233), C(180, 213, 244)},
     .Panel = {C(250, 252, 255), C(219, 231, 245)},
     .Border = C(142, 166, 197),
     .Text = C(30, 57, 91),
     .TextSelected = C(30, 57, 91),
     .Caption = C(62, 85, 117),
     .PanelFont = C(30, 57, 91),
     .Menu = C(240, 240, 240),
     .MenuTo = C(240, 240, 240),
     .MenuIcon = C(241, 241, 241),
     .MenuIconTo = C(241, 241, 241)},
    {.Strip = {C(207, 221, 238), C(207, 221, 238)},
     .Page = {C(235, 243, 252), C(219, 230, 244), C(219, 230, 244), C(235, 243, 252)},
     .Tab = {C(207, 221, 238), C(207, 221, 238)},
     .TabSelected = {C(255, 255, 255), C(235, 243, 252)},
     .Hot = WarmHot,
     .Down = WarmDown,
     .Panel = {C(231, 239, 248), C(197, 214, 235)},
     .Border = C(133, 158, 191),
     .Text = C(30, 57, 91),
     .TextSelected = C(30, 57, 91),
     .Caption = C(101, 119, 146),
     .PanelFont = C(30, 57, 91),
     .Menu = C(250, 250, 250),
     .MenuTo = C(250, 250, 250),
     .MenuIcon = C(233, 238, 238),
     .MenuIconTo = C(233, 238, 238)},
    {.Strip = {C(233, 237, 241), C(233, 237, 241)},
     .Page = {C(255, 255, 255), C(237, 239, 242), C(237, 239, 242), C(255, 255, 255)},
     .Tab = {C(233, 237, 241), C(233, 237, 241)},
     .TabSelected = {C(255, 255, 255), C(255, 255, 255)},
     .Hot = WarmHot,
     .Down = WarmDown,
     .Panel = {C(246, 247, 248), C(218, 223, 230)},
     .Border = C(164, 171, 179),
     .Text = C(59, 59, 59),
     .TextSelected = C(59, 59, 59),
     .Caption = C(94, 94, 94),
     .PanelFont = C(59, 59, 59),
     .Menu = C(252, 252, 252),
     .MenuTo = C(252, 252, 252),
     .MenuIcon = C(240, 242, 245),
     .MenuIconTo = C(240, 242, 245)},
    {.Strip = {C(66, 66, 66), C(66, 66, 66)},
     .Page = {C(220, 220, 220), C(198, 198, 198), C(198, 198, 198), C(225, 225, 225)},
     .Tab = {C(66, 66, 66), C(66, 66, 66)},
     .TabSelected = {C(230, 230, 230), C(205, 205, 205)},
     .Hot = WarmHot,
     .Down = WarmDown,
     .Panel = {C(110, 110, 110), C(78, 78, 78)},
     .Border = C(100, 100, 100),
     .Text = C(255, 255, 255),
     .TextSelected = C(0, 0, 0),
     .Caption = C(50, 50, 50),
     .PanelFont = C(255, 255, 255),
     .Menu = C(233, 233, 233),
     .MenuTo = C(233, 233, 233),
     .MenuIcon = C(215, 215, 215),
     .MenuIconTo = C(215, 215, 215)},
};

// Normal and disabled are left empty, so their Color is none and PaintGradient draws nothing:
// buttons stay flat until hot. Checked reuses the pressed gradient. The border and text colours
// are the same in every look; only the hot and pressed fills come from the look.
TGlowButtonAppearance GlowButtonsOf(const TLook& L) {
    TGlowButtonAppearance a;
    a.Normal = {};  // flat until hot, as ribbon buttons are
    a.Hot = L.Hot;
    a.Down = L.Down;
    a.Checked = L.Down;
    a.Disabled = {};
    a.BorderColor = clNone;
    a.BorderColorHot = C(219, 206, 153);
    a.BorderColorDown = C(194, 155, 41);
    a.TextColor = clBlack;
    a.TextColorDisabled = clGray;
    return a;
}

// Formats a colour as a name for use in Qt style sheets.
QString Css(TColor Color) {
    return StyleColor(Color).name();
}

}  // namespace

// Loads the first look, so a new styler starts with a full set of colours rather than the custom
// default.
TAdvToolBarOfficeStyler::TAdvToolBarOfficeStyler(QObject* AOwner) : TAdvCustomStyler(AOwner) {
    SetStyle(bsOffice2007Luna);
}

// BackgroundHot is the same strip as Background, and the compact buttons copy the full-size ones.
// Hot tab text is black in every look. Changed() is emitted even for custom, so selecting custom
// still makes the controls repaint.
void TAdvToolBarOfficeStyler::SetStyle(TStyle Value) {
    FStyle = Value;
    if (Value != bsCustom) {
        const TLook& L = Looks[Value];
        Background = L.Strip;
        BackgroundHot = L.Strip;
        PageAppearance = L.Page;
        ToolBarBorderColor = L.Border;
        ToolBarCaptionColor = L.Caption;
        GlowButtonAppearance = GlowButtonsOf(L);
        CompactGlowButtonAppearance = GlowButtonAppearance;
        TabAppearance.Background = L.Tab;
        TabAppearance.Hot = L.Hot;
        TabAppearance.Selected = L.TabSelected;
        TabAppearance.BorderColor = L.Border;
        TabAppearance.TextColor = L.Text;
        TabAppearance.TextColorHot = clBlack;
        TabAppearance.TextColorSelected = L.TextSelected;
    }
    Changed();
}

// Copies every colour group but leaves this styler's style value unchanged, then emits a single
// change after all fields are set.
void TAdvToolBarOfficeStyler::AssignColors(const TAdvToolBarOfficeStyler& Source) {
    Background = Source.Background;
    BackgroundHot = Source.BackgroundHot;
    PageAppearance = Source.PageAppearance;
    ToolBarBorderColor = Source.ToolBarBorderColor;
    ToolBarCaptionColor = Source.ToolBarCaptionColor;
    GlowButtonAppearance = Source.GlowButtonAppearance;
    CompactGlowButtonAppearance = Source.CompactGlowButtonAppearance;
    TabAppearance = Source.TabAppearance;
    Changed();
}

TAdvMenuOfficeStyler::TAdvMenuOfficeStyler(QObject* AOwner) : TAdvCustomStyler(AOwner) {
    SetStyle(osOffice2007Luna);
}

// Background and icon bar use only two stops from the look's menu colours. Only the second
// enumerator takes the look's own hot gradient for the selected item; the others use the shared
// warm highlight.
void TAdvMenuOfficeStyler::SetStyle(TStyle Value) {
    FStyle = Value;
    if (Value != osCustom) {
        const TLook& L = Looks[Value];
        Background = {L.Menu, L.MenuTo};
        IconBar = {L.MenuIcon, L.MenuIconTo};
        SelectedItem = Value == osWindows7 ? L.Hot : WarmHot;
        BorderColor = L.Border;
        TextColor = clBlack;
        TextColorSelected = clBlack;
        TextColorDisabled = clGray;
    }
    Changed();
}

// A ColorTo of none falls back to Color, which makes that gradient solid. The icon bar fills the
// leftmost 8% of the menu width, with a hard edge at the 0.081 stop, and the background fills the
// rest. The border colour (%5) also frames the selected item and draws the separators.
QString TAdvMenuOfficeStyler::MenuStyleSheet() const {
    // The icon bar is the left gradient stop: Qt menus have no separate icon column to paint.
    return QStringLiteral(
               "QMenu { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:0.08 %2, "
               "stop:0.081 %3, stop:1 %4); border: 1px solid %5; color: %6; }"
               "QMenu::item { padding: 3px 24px 3px 28px; background: transparent; }"
               "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %7, stop:1 %8);"
               " color: %9; border: 1px solid %5; }"
               "QMenu::item:disabled { color: %10; }"
               "QMenu::separator { height: 1px; background: %5; margin: 2px 4px 2px 28px; }")
        .arg(Css(IconBar.Color), Css(IconBar.ColorTo == clNone ? IconBar.Color : IconBar.ColorTo),
             Css(Background.Color), Css(Background.ColorTo == clNone ? Background.Color : Background.ColorTo),
             Css(BorderColor), Css(TextColor), Css(SelectedItem.Color),
             Css(SelectedItem.ColorTo == clNone ? SelectedItem.Color : SelectedItem.ColorTo),
             Css(TextColorSelected), Css(TextColorDisabled));
}

TAdvPreviewMenuOfficeStyler::TAdvPreviewMenuOfficeStyler(QObject* AOwner) : TAdvCustomStyler(AOwner) {
    SetStyle(psOffice2007Luna);
}

// The fifth enumerator gets its own four-colour frame; the others reuse the look's page gradient.
// The caption background takes only the strip's first colour, and the two panel colours come from
// the menu and icon-bar colours. The hot item follows the same rule as the pop-up menu styler.
void TAdvPreviewMenuOfficeStyler::SetStyle(TStyle Value) {
    FStyle = Value;
    if (Value != psCustom) {
        const TLook& L = Looks[Value];
        Frame = Value == psOffice2010Black
                    ? TGradientColors{C(90, 90, 90), C(66, 66, 66), C(66, 66, 66), C(90, 90, 90)}
                    : L.Page;
        FrameCaptionBackground = L.Strip.Color;
        LeftFrameColor = L.Menu;
        RightFrameColor = L.MenuIcon;
        ItemHot = Value == psWindows7 ? L.Hot : WarmHot;
        TextColor = clBlack;
        BorderColor = L.Border;
        SubMenuCaptionFontSize = 9;
        SubMenuCaptionBold = true;
        SubMenuCaptionItalic = false;
    }
    Changed();
}

TAdvPanelStyler::TAdvPanelStyler(QObject* AOwner) : TAdvCustomStyler(AOwner) {
    SetStyle(psOffice2007Luna);
}

// Takes the look's two-stop panel gradient, which has no mirror colours, so PaintGradient fills it
// as one gradient. Caption text is never bold in a built-in look.
void TAdvPanelStyler::SetStyle(TStyle Value) {
    FStyle = Value;
    if (Value != psCustom) {
        const TLook& L = Looks[Value];
        Colors = L.Panel;
        BorderColor = L.Border;
        FontColor = L.PanelFont;
        FontBold = false;
    }
    Changed();
}
