#pragma once
// Colour sets and stylers of the in-house controls. A styler holds the colours of one kind of
// control (tool-bar pager, pop-up menu, application menu, panel) and loads them from one of the
// five built-in looks (SetStyle); the program may then change single colours and call Changed(),
// after which every control that uses the styler repaints. Colours are Delphi TColor values
// (0x00BBGGRR, clNone for none), turned into QColor only when painting. Main thread only.

#include "Lib.Rtl.h"

#include <QObject>
#include <QString>

class QColor;
class QPainter;
class QRectF;

// A TColor as Qt draws it: system colours come from the application palette; clNone and
// clDefault give an invalid QColor (the control keeps its own colour).
QColor ColorToQColor(TColor Color);
// A TColor as a QColor with the given opacity (0 .. 255); invalid for clNone and clDefault.
QColor StyleColor(TColor Color, int Opacity = 255);

// The four colours of a two-part gradient: the upper half runs Color -> ColorTo, the lower
// ("mirror") half ColorMirror -> ColorMirrorTo. Without mirror colours one gradient Color ->
// ColorTo fills the whole height; with Color clNone nothing is filled.
struct TGradientColors {
    TColor Color = clNone;
    TColor ColorTo = clNone;
    TColor ColorMirror = clNone;
    TColor ColorMirrorTo = clNone;

    bool operator==(const TGradientColors&) const = default;
};

// Fills R (rounded by Radius) with the gradient; each half has its own opacity (0 .. 255).
void PaintGradient(QPainter& P, const QRectF& R, const TGradientColors& C, int Opacity = 255,
                   int OpacityMirror = 255, qreal Radius = 0);

// The look of a glow button in each of its states.
struct TGlowButtonAppearance {
    TGradientColors Normal;
    TGradientColors Hot;
    TGradientColors Down;     // pressed or held down
    TGradientColors Checked;  // down by its group
    TGradientColors Disabled;
    TColor BorderColor = clNone;
    TColor BorderColorHot = clNone;
    TColor BorderColorDown = clNone;
    TColor TextColor = clBlack;
    TColor TextColorDisabled = clGray;
    bool SystemFont = true;  // false: the button's own font

    bool operator==(const TGlowButtonAppearance&) const = default;
};

// The tabs of a tool-bar pager.
struct TTabAppearance {
    TGradientColors Background;  // the tab strip
    TGradientColors Hot;         // a tab under the mouse
    TGradientColors Selected;    // the active tab
    TColor BorderColor = clNone;
    TColor TextColor = clBlack;
    TColor TextColorHot = clBlack;
    TColor TextColorSelected = clBlack;

    bool operator==(const TTabAppearance&) const = default;
};

// A styler: its colours change together; Changed() tells the controls that use it.
class TAdvCustomStyler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void Changed() { emit StyleChanged(); }
signals:
    void StyleChanged();
};

// Tool-bar pager (the ribbon): strip, pages, tool bars, tabs and the glow buttons on them.
class TAdvToolBarOfficeStyler : public TAdvCustomStyler {
    Q_OBJECT
public:
    enum TStyle {
        bsOffice2007Luna,
        bsWindows7,
        bsOffice2010Blue,
        bsOffice2010Silver,
        bsOffice2010Black,
        bsCustom
    };

    explicit TAdvToolBarOfficeStyler(QObject* AOwner = nullptr);
    // Loads the colours of the look and reports the change; bsCustom keeps the colours.
    void SetStyle(TStyle Value);
    TStyle Style() const { return FStyle; }
    // Every colour of Source (not its style name).
    void AssignColors(const TAdvToolBarOfficeStyler& Source);

    TGradientColors Background;     // the pager behind its tabs
    TGradientColors BackgroundHot;  // a tool bar under the mouse
    TGradientColors PageAppearance;
    TColor ToolBarBorderColor = clNone;
    TColor ToolBarCaptionColor = clBlack;
    TGlowButtonAppearance GlowButtonAppearance;
    TGlowButtonAppearance CompactGlowButtonAppearance;
    TTabAppearance TabAppearance;

private:
    TStyle FStyle = bsCustom;
};

// Pop-up menus: background, icon bar, the item under the mouse.
class TAdvMenuOfficeStyler : public TAdvCustomStyler {
    Q_OBJECT
public:
    enum TStyle {
        osOffice2007Luna,
        osWindows7,
        osOffice2010Blue,
        osOffice2010Silver,
        osOffice2010Black,
        osCustom
    };

    explicit TAdvMenuOfficeStyler(QObject* AOwner = nullptr);
    void SetStyle(TStyle Value);
    TStyle Style() const { return FStyle; }
    // The Qt style sheet that gives a QMenu these colours.
    QString MenuStyleSheet() const;

    TGradientColors Background;  // Color -> ColorTo, left to right
    TGradientColors IconBar;     // Color -> ColorTo
    TGradientColors SelectedItem;
    TColor BorderColor = clGray;
    TColor TextColor = clBlack;
    TColor TextColorSelected = clBlack;
    TColor TextColorDisabled = clGray;

private:
    TStyle FStyle = osCustom;
};

// The application menu that drops from the ribbon's menu button.
class TAdvPreviewMenuOfficeStyler : public TAdvCustomStyler {
    Q_OBJECT
public:
    enum TStyle {
        psOffice2007Luna,
        psWindows7,
        psOffice2010Blue,
        psOffice2010Silver,
        psOffice2010Black,
        psCustom
    };

    explicit TAdvPreviewMenuOfficeStyler(QObject* AOwner = nullptr);
    void SetStyle(TStyle Value);
    TStyle Style() const { return FStyle; }

    TGradientColors Frame;  // all four colours: the frame around the two panels
    TColor FrameCaptionBackground = clNone;
    TColor LeftFrameColor = clNone;   // behind the item list
    TColor RightFrameColor = clNone;  // behind the sub-items
    TGradientColors ItemHot;
    TColor TextColor = clBlack;
    TColor BorderColor = clGray;
    int SubMenuCaptionFontSize = 9;  // points
    bool SubMenuCaptionBold = true;
    bool SubMenuCaptionItalic = false;

private:
    TStyle FStyle = psCustom;
};

// Gradient panels: fill, border and caption font.
class TAdvPanelStyler : public TAdvCustomStyler {
    Q_OBJECT
public:
    enum TStyle {
        psOffice2007Luna,
        psWindows7,
        psOffice2010Blue,
        psOffice2010Silver,
        psOffice2010Black,
        psCustom
    };

    explicit TAdvPanelStyler(QObject* AOwner = nullptr);
    void SetStyle(TStyle Value);
    TStyle Style() const { return FStyle; }

    TGradientColors Colors;       // Color, ColorTo, ColorMirror, ColorMirrorTo
    TColor BorderColor = clNone;  // clNone: no border
    TColor FontColor = clBlack;
    bool FontBold = false;

private:
    TStyle FStyle = psCustom;
};
