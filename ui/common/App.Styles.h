#pragma once
// TStyles: the program's stylers (menus, application menu, ribbon, readings/switch/dialog panels)
// and the colour style applied to them. The edition chooses the style and the custom colours before
// the main window registers; the registration attaches the stylers (InitStylers) and applies the
// style once. A custom colour left none is filled from its styler's colour-to when a style is
// applied and kept, so a later style change reuses it. Views read CustomWindowColor and
// CustomDataGridColor when they colour themselves. Main thread only.

#include "AdvStyler.h"
#include "Lib.Enum.h"

#include <QObject>
#include <QPointer>

class QWidget;
struct TCustomLook;

ORVEX_ENUM(TColorStyle, csDefault, csWindows7, csOffice2010Blue, csOffice2010Silver, csOffice2010Black,
           csOrvex);

class TStyles : public QObject {
    Q_OBJECT
public:
    // The first one created becomes the program-wide Styles.
    explicit TStyles(QObject* AOwner = nullptr);
    ~TStyles() override;

    // Lets AForm's controls use the styler (the styler stays owned by this module).
    void InitStyler(QWidget* AForm, TAdvCustomStyler* Reference);
    // The six stylers for the main form (its ribbon takes the pager styler), then the custom style.
    void InitStylers(QWidget* MainForm);
    void SetColorStyle(TColorStyle Value);

    TColorStyle ColorStyle() const { return FColorStyle; }
    TColorStyle CustomColorStyle() const { return FCustomColorStyle; }
    void SetCustomColorStyle(TColorStyle Value) { FCustomColorStyle = Value; }
    TColor CustomDataGridColor() const { return FCustomDataGridColor; }
    void SetCustomDataGridColor(TColor Value) { FCustomDataGridColor = Value; }
    TColor CustomDialogColor() const { return FCustomDialogColor; }
    void SetCustomDialogColor(TColor Value) { FCustomDialogColor = Value; }
    TColor CustomPanelReadingsColor() const { return FCustomPanelReadingsColor; }
    void SetCustomPanelReadingsColor(TColor Value) { FCustomPanelReadingsColor = Value; }
    TColor CustomPanelSwitchColor() const { return FCustomPanelSwitchColor; }
    void SetCustomPanelSwitchColor(TColor Value) { FCustomPanelSwitchColor = Value; }
    TColor CustomWindowColor() const { return FCustomWindowColor; }
    void SetCustomWindowColor(TColor Value) { FCustomWindowColor = Value; }
    // The edition's style and colours as the customisation hands them over (stored only, as the
    // single setters do).
    void SetCustomLook(const TCustomLook& Look);

    TAdvMenuOfficeStyler* MenuOfficeStyler;
    TAdvPreviewMenuOfficeStyler* PreviewMenuStyler;
    TAdvToolBarOfficeStyler* ToolBarPagerStyler;
    TAdvPanelStyler* PanelReadingsStyler;
    TAdvPanelStyler* PanelSwitchStyler;
    TAdvPanelStyler* DialogStyler;
    TAdvMenuOfficeStyler* StickyMenuStyler;
    TAdvToolBarOfficeStyler* ToolBarPagerDebugStyler;

private:
    void ApplyOrvexColors();
    void ApplyCustomColors();

    TColorStyle FColorStyle = csDefault;
    TColorStyle FCustomColorStyle = csDefault;
    TColor FCustomDataGridColor = clWindow;
    TColor FCustomDialogColor = clNone;
    TColor FCustomPanelReadingsColor = clNone;
    TColor FCustomPanelSwitchColor = clNone;
    TColor FCustomWindowColor = clWindow;
};

// The program-wide styles: the first TStyles created; cleared when that one is destroyed.
extern TStyles* Styles;
