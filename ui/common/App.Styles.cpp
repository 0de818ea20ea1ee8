/*
 * Creates the program's eight stylers, registers the first instance as the global Styles, and
 * turns a colour style plus custom colours into styler settings. InitStylers publishes six stylers
 * on the main form, gives the ribbon pager its styler, then applies the stored custom style
 * through SetColorStyle. SetColorStyle either passes a built-in look's index straight to every
 * styler's style enum or builds the csOrvex look field by field. Either way it ends in
 * ApplyCustomColors, which fills any custom colour still clNone from its styler's colour-to.
 * SetCustomLook and the single setters only store values; nothing is painted until a style is
 * applied.
 */
#include "App.Styles.h"

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Custom.h"

#include <QWidget>

// Set by the first TStyles constructed and cleared by that one's destructor; nullptr before any
// exists.
TStyles* Styles = nullptr;

namespace {

// Starts from the silver panel look and then overwrites its border and four gradient colours;
// Changed() follows the direct field writes, as after every batch of field writes in this file.
void DesignPanel(TAdvPanelStyler* Styler) {
    Styler->SetStyle(TAdvPanelStyler::psOffice2010Silver);
    Styler->BorderColor = clNone;
    Styler->Colors = {clWhite, RGBToColor(224, 229, 237), clNone, clNone};
    Styler->Changed();
}

// A solid fill with the same colour in all four gradient slots, e.g. Flat(clWhite) gives {clWhite,
// clWhite, clWhite, clWhite}.
TGradientColors Flat(TColor C) {
    return {C, C, C, C};
}

// Step 1 and 3 of the custom colours: a none colour is taken from the styler, any other becomes
// all four of its colours.
void ApplyPanelColor(TColor& Custom, TAdvPanelStyler* Styler) {
    // Custom is the stored field itself, so after the first applied style it is no longer clNone.
    // The next style change then paints this colour flat instead of reading the new style's
    // colour-to.
    if (Custom == clNone) {
        Custom = Styler->Colors.ColorTo;
    } else {
        Styler->Colors = Flat(Custom);
        Styler->Changed();
    }
}

}  // namespace

// Every styler gets this object as its QObject parent and so lives exactly as long as it. Each
// also gets an object name, which InitStyler later uses as the form property key.
TStyles::TStyles(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("Styles"));
    // Only the first instance becomes the global one; later instances work but stay unregistered.
    if (!Styles) {
        Styles = this;
    }
    const auto named = [](auto* Styler, const char* Name) {
        Styler->setObjectName(QString::fromLatin1(Name));
        return Styler;
    };
    // These are starting looks only; InitStylers replaces them through SetColorStyle.
    MenuOfficeStyler = named(new TAdvMenuOfficeStyler(this), "MenuOfficeStyler");
    MenuOfficeStyler->SetStyle(TAdvMenuOfficeStyler::osOffice2010Silver);
    PreviewMenuStyler = named(new TAdvPreviewMenuOfficeStyler(this), "PreviewMenuStyler");
    PreviewMenuStyler->SetStyle(TAdvPreviewMenuOfficeStyler::psOffice2010Silver);
    ToolBarPagerStyler = named(new TAdvToolBarOfficeStyler(this), "ToolBarPagerStyler");
    ToolBarPagerStyler->SetStyle(TAdvToolBarOfficeStyler::bsOffice2010Black);
    PanelReadingsStyler = named(new TAdvPanelStyler(this), "PanelReadingsStyler");
    DesignPanel(PanelReadingsStyler);
    PanelSwitchStyler = named(new TAdvPanelStyler(this), "PanelSwitchStyler");
    DesignPanel(PanelSwitchStyler);
    DialogStyler = named(new TAdvPanelStyler(this), "DialogStyler");
    DesignPanel(DialogStyler);
    StickyMenuStyler = named(new TAdvMenuOfficeStyler(this), "StickyMenuStyler");
    StickyMenuStyler->SetStyle(TAdvMenuOfficeStyler::osOffice2010Silver);
    ToolBarPagerDebugStyler = named(new TAdvToolBarOfficeStyler(this), "ToolBarPagerDebugStyler");
    ToolBarPagerDebugStyler->SetStyle(TAdvToolBarOfficeStyler::bsOffice2010Black);
}

TStyles::~TStyles() {
    // A second TStyles being destroyed leaves the registered first one in place.
    if (Styles == this) {
        Styles = nullptr;
    }
}

void TStyles::SetCustomLook(const TCustomLook& Look) {
    // A stored value outside the enum's range leaves the previous custom style unchanged rather
    // than being cast into an undefined enumerator.
    if (Look.ColorStyle < EnumCount<TColorStyle>()) {
        SetCustomColorStyle(static_cast<TColorStyle>(Look.ColorStyle));
    }
    // Colours are stored unchecked; a clNone stays clNone until ApplyCustomColors fills it.
    SetCustomDataGridColor(Look.DataGridColor);
    SetCustomWindowColor(Look.WindowColor);
    SetCustomDialogColor(Look.DialogColor);
    SetCustomPanelReadingsColor(Look.PanelReadingsColor);
    SetCustomPanelSwitchColor(Look.PanelSwitchColor);
}

void TStyles::InitStyler(QWidget* AForm, TAdvCustomStyler* Reference) {
    // Qt controls reach a styler through a pointer; the form only needs to know it by name.
    if (AForm && Reference) {
        AForm->setProperty(qPrintable(Reference->objectName()), QVariant::fromValue<QObject*>(Reference));
    }
}

void TStyles::InitStylers(QWidget* MainForm) {
    // MenuOfficeStyler and StickyMenuStyler are not published as form properties; only these six
    // are.
    for (TAdvCustomStyler* styler : std::initializer_list<TAdvCustomStyler*>{
             PreviewMenuStyler, ToolBarPagerStyler, ToolBarPagerDebugStyler, PanelReadingsStyler,
             PanelSwitchStyler, DialogStyler}) {
        InitStyler(MainForm, styler);
    }
    if (MainForm) {
        // The ribbon is found by the object name "MainPager"; a form without it keeps its own
        // styler.
        if (auto* pager = MainForm->findChild<TAdvToolBarPager*>(QStringLiteral("MainPager"))) {
            pager->SetToolBarStyler(ToolBarPagerStyler);
        }
    }
    // This applies the edition's stored style, not FColorStyle, so whatever SetCustomLook stored
    // before registration takes effect here.
    SetColorStyle(FCustomColorStyle);
}

void TStyles::SetColorStyle(TColorStyle Value) {
    FColorStyle = Value;
    if (Value == csOrvex) {
        ApplyOrvexColors();
    } else {
        // The five built-in looks are in the same order in every styler.
        const int look = int(Value);
        // The cast is by index: csOffice2010Blue, the third enumerator, becomes the third style
        // value of each styler.
        ToolBarPagerStyler->SetStyle(TAdvToolBarOfficeStyler::TStyle(look));
        ToolBarPagerDebugStyler->SetStyle(TAdvToolBarOfficeStyler::TStyle(look));
        PreviewMenuStyler->SetStyle(TAdvPreviewMenuOfficeStyler::TStyle(look));
        MenuOfficeStyler->SetStyle(TAdvMenuOfficeStyler::TStyle(look));
        for (TAdvPanelStyler* panel : {PanelReadingsStyler, PanelSwitchStyler, DialogStyler}) {
            panel->SetStyle(TAdvPanelStyler::TStyle(look));
        }
    }
    // The custom colours come after the style so they override it, and so that any still clNone
    // capture the new style's colour-to.
    ApplyCustomColors();
}

void TStyles::ApplyOrvexColors() {
    const TColor grey = RGBToColor(227, 227, 227);
    const TColor light = RGBToColor(216, 216, 216);
    const TColor orange = RGBToColor(255, 208, 108);
    const TColor yellow = RGBToColor(255, 238, 123);
    const TColor honey = RGBToColor(253, 227, 138);
    const TColor cream = RGBToColor(253, 249, 217);

    TAdvToolBarOfficeStyler* pager = ToolBarPagerStyler;
    // Each styler is reset to a base look first, so fields not written below hold that look's
    // values and not leftovers from an earlier style.
    pager->SetStyle(TAdvToolBarOfficeStyler::bsOffice2010Black);
    pager->Background = Flat(grey);
    pager->BackgroundHot = Flat(grey);
    TGlowButtonAppearance& glow = pager->GlowButtonAppearance;
    glow.SystemFont = false;
    glow.Normal = {orange, yellow, honey, cream};
    // Down and Hot keep their first two colours from the black base look; only the other two slots
    // take new colours.
    glow.Down = {glow.Down.Color, glow.Down.ColorTo, orange, yellow};
    glow.Hot = {glow.Hot.Color, glow.Hot.ColorTo, honey, cream};
    // The compact appearance is copied only after glow is complete, and then differs only in its
    // two normal mirror colours.
    pager->CompactGlowButtonAppearance = glow;
    pager->CompactGlowButtonAppearance.Normal.ColorMirror = cream;
    pager->CompactGlowButtonAppearance.Normal.ColorMirrorTo = honey;
    TTabAppearance& tabs = pager->TabAppearance;
    tabs.Background = {grey, grey, clNone, clNone};
    tabs.Hot = {honey, cream, cream, honey};
    tabs.Selected = {cream, orange, orange, orange};
    tabs.TextColor = clBlack;
    tabs.TextColorHot = clBlack;
    pager->PageAppearance = Flat(grey);
    pager->Changed();

    // The debug tab stands out in light yellow; everything else as the main pager.
    TAdvToolBarOfficeStyler* debug = ToolBarPagerDebugStyler;
    debug->SetStyle(TAdvToolBarOfficeStyler::bsOffice2010Black);
    // The debug pager copies the finished main pager, so the main pager has to be fully set up
    // before this line.
    debug->AssignColors(*pager);
    debug->Background = Flat(RGBToColor(255, 255, 210));
    debug->BackgroundHot = debug->Background;
    debug->Changed();

    TAdvPreviewMenuOfficeStyler* preview = PreviewMenuStyler;
    preview->SetStyle(TAdvPreviewMenuOfficeStyler::psOffice2010Silver);
    preview->Frame = Flat(light);
    preview->FrameCaptionBackground = light;
    preview->LeftFrameColor = light;
    preview->RightFrameColor = grey;
    preview->SubMenuCaptionFontSize = 9;
    preview->SubMenuCaptionBold = true;
    preview->SubMenuCaptionItalic = true;
    preview->Changed();

    MenuOfficeStyler->SetStyle(TAdvMenuOfficeStyler::osOffice2010Silver);
    MenuOfficeStyler->Background.Color = grey;
    MenuOfficeStyler->Background.ColorTo = grey;
    MenuOfficeStyler->IconBar.Color = grey;
    MenuOfficeStyler->IconBar.ColorTo = grey;
    MenuOfficeStyler->Changed();

    // Only the readings and switch panels get the bold dark caption. The dialog is just reset to
    // silver; its colour comes from ApplyCustomColors.
    for (TAdvPanelStyler* panel : {PanelReadingsStyler, PanelSwitchStyler}) {
        panel->SetStyle(TAdvPanelStyler::psOffice2010Silver);
        panel->FontColor = RGBToColor(8, 55, 114);
        panel->FontBold = true;
        panel->Changed();
    }
    DialogStyler->SetStyle(TAdvPanelStyler::psOffice2010Silver);
}

void TStyles::ApplyCustomColors() {
    // The dialog colour is settled first, so a clNone is already replaced by the dialog styler's
    // colour-to before the sticky menu is painted with it.
    ApplyPanelColor(FCustomDialogColor, DialogStyler);
    StickyMenuStyler->Background.Color = FCustomDialogColor;
    StickyMenuStyler->Background.ColorTo = FCustomDialogColor;
    StickyMenuStyler->IconBar.Color = FCustomDialogColor;
    StickyMenuStyler->IconBar.ColorTo = FCustomDialogColor;
    StickyMenuStyler->Changed();
    ApplyPanelColor(FCustomPanelReadingsColor, PanelReadingsStyler);
    // The switch panel receives the custom colour only in its first two slots and clNone in the
    // other two, unlike the flat fill that ApplyPanelColor uses.
    if (FCustomPanelSwitchColor == clNone) {
        FCustomPanelSwitchColor = PanelSwitchStyler->Colors.ColorTo;
    } else {
        PanelSwitchStyler->Colors = {FCustomPanelSwitchColor, FCustomPanelSwitchColor, clNone, clNone};
        PanelSwitchStyler->Changed();
    }
}
