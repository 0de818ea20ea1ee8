/*
 * Shows a grid of recorder channels, each a framed box holding a bar (an OBD read box, a name
 * button and a marker arrow) above a value label that carries a show-graph box. The channels pick
 * their variables from a candidate list, which is the recorder's current or all variables
 * depending on the type that is set once. PrepareValuesPanel builds the boxes, fills the channels,
 * records that filling as the default and then loads the saved choice once; the settings section
 * keeps one name per channel as "Rec<i>_Variable". The host hears of changes through callbacks
 * that a shared flag keeps from nesting, and it drives the cyclic value updates.
 */
#include "Win.CtlRecorderPanel.h"

#include "AdvStyler.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.OBD.Module.h"
#include "Platform.IniFiles.h"
#include "RActions.h"
#include "ResizeHelper.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

// Channel i takes the variable named at index i when the panel is not self-handled. A name missing
// from the candidates leaves that channel with its first-filling choice.
const std::array<const char*, 16> DefaultChannelVariables = {"RealAvgTb",
                                                             "RealAvgTg",
                                                             "RealPsys",
                                                             "RealPcol",
                                                             "RealTgas",
                                                             "RealTred",
                                                             "SessionCalcSwitchTemp",
                                                             "RealRPM",
                                                             "RealRpmInt",
                                                             "RealLoadTb",
                                                             "RealLoadTg",
                                                             "RealEngineLoad",
                                                             "RealSupply12VwG",
                                                             "RealSupply5Von",
                                                             "RealTempPCB",
                                                             "RealTankLevel"};

namespace {

// Set while a panel sends one of its notifications (or switches all visibility boxes): no panel
// sends another meanwhile, so a host's reaction cannot start a second round.
bool GNotifying = false;

// Pixel width of the OBD read box and of the show-graph box, left unscaled.
constexpr int KCheckWidth = 13;
// Marker width at design size; LayoutChannel multiplies it by the resize helper's font scale.
constexpr int KMarkerWidth = 8;
// Returned by GetColor when the variable has no colour of its own.
constexpr TColor KNoOwnColor = 0x123456;

// The value's font colour and its own background (clNone: the parent's), as a style sheet so that
// palettes handed down by the pages' colour styles leave them alone; nullopt keeps that one.
// With WhenShown, a label without a sheet that is not shown keeps it as "PendingSheet" until its
// Show event: each sheet costs the label (and its box) a style object of its own and its rules.
void SetValueColors(QLabel* Value, std::optional<TColor> Font, std::optional<TColor> Back, bool WhenShown) {
    // Both colours are kept as properties, so a call that changes only one of them still rebuilds
    // the sheet with the other. For example, a later Back-only call keeps the earlier font colour.
    if (Font) {
        Value->setProperty("FontColor", *Font);
    }
    if (Back) {
        Value->setProperty("BackColor", *Back);
    }
    QString sheet;
    const QVariant font = Value->property("FontColor");
    if (font.isValid()) {
        sheet += QStringLiteral("color: %1;").arg(ColorToQColor(font.toInt()).name());
    }
    const QVariant back = Value->property("BackColor");
    // A clNone background writes no rule at all, so the parent's background shows through.
    if (back.isValid() && back.toInt() != clNone) {
        sheet += QStringLiteral("background-color: %1;").arg(ColorToQColor(back.toInt()).name());
    }
    if (WhenShown) {
        // Only a label that has no sheet yet is deferred. Once a label has a sheet, later changes
        // apply at once even while it is hidden.
        if (Value->styleSheet().isEmpty() && !Value->isVisible()) {
            Value->setProperty("PendingSheet", sheet);
            return;
        }
        // Clearing the pending sheet keeps a later Show event from putting back an older sheet
        // over this one.
        Value->setProperty("PendingSheet", QVariant());
    }
    // The values tick calls this every cycle; comparing first avoids re-polishing a label whose
    // sheet did not change.
    if (Value->styleSheet() != sheet) {
        Value->setStyleSheet(sheet);
    }
}

// Called from the panel's Show filter. The property is cleared before the sheet is set, so each
// pending sheet is applied once.
void ApplyPendingSheet(QLabel* Value) {
    const QVariant pending = Value->property("PendingSheet");
    if (!pending.isValid()) {
        return;
    }
    Value->setProperty("PendingSheet", QVariant());
    if (Value->styleSheet() != pending.toString()) {
        Value->setStyleSheet(pending.toString());
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TConfigSectionRecorderPanel

TConfigSectionRecorderPanel::TConfigSectionRecorderPanel(QObject* AOwner, const QString& ASectionName)
    : TConfigSection(AOwner, ASectionName) {}

// Each channel's saved name defaults to its current name, so a missing key keeps the current
// choice. An empty or unknown name also leaves the channel as it is.
void TConfigSectionRecorderPanel::Load(TMemIniFile& Ini) {
    TCtlRecorderPanel* panel = CtlPanel;
    if (!panel) {
        return;
    }
    for (int i = 0; i < panel->ValuesCount(); ++i) {
        const QString name = Ini.ReadString(SectionName(), QStringLiteral("Rec%1_Variable").arg(i),
                                            panel->ChannelVariableName(i));
        const int index = name.isEmpty() ? -1 : panel->CandidateIndexOf(name);
        if (index >= 0) {
            panel->SelectVariableForChannel(i, index);
        }
    }
    // The host's callback runs directly with the section as sender, outside NotifyChannelChange's
    // checks.
    if (panel->FOnVariableChannelChange) {
        panel->FOnVariableChannelChange(this);
    }
}

// Every channel is written, and a channel with no variable writes an empty name.
void TConfigSectionRecorderPanel::Save(TMemIniFile& Ini) {
    TCtlRecorderPanel* panel = CtlPanel;
    if (!panel) {
        return;
    }
    for (int i = 0; i < panel->ValuesCount(); ++i) {
        Ini.WriteString(SectionName(), QStringLiteral("Rec%1_Variable").arg(i),
                        panel->ChannelVariableName(i));
    }
}

// ------------------------------------------------------------------------------------------------
// TCtlRecorderPanel

TCtlRecorderPanel::TCtlRecorderPanel(QWidget* AParent, TDataRecorder* ARecorder)
    : QWidget(AParent),
      FRecorder(ARecorder),
      FPanel(new QWidget(this)),
      FValuesGrid(new QWidget(FPanel)),
      FPopMnChannels(new QMenu(this)) {
    setObjectName(QStringLiteral("CtlRecorderPanel"));
    QFont f(QStringLiteral("Tahoma"));
    // The design font, height -11 (8 points at 96 dpi): the font rules work in points.
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);
    resize(209, 437);
    FPanel->setObjectName(QStringLiteral("PnlRecValues"));
    FPanel->setGeometry(0, 0, 135, 363);
    FValuesGrid->setObjectName(QStringLiteral("ValuesGrid"));
    FValuesGrid->setGeometry(FPanel->rect());
    FPanel->installEventFilter(this);
    FValuesGrid->installEventFilter(this);
    FPopMnChannels->setObjectName(QStringLiteral("PopMnChannels"));
    connect(FPopMnChannels, &QMenu::aboutToShow, this, [this] { PopMnChannelsPopup(); });
}

TCtlRecorderPanel::~TCtlRecorderPanel() {
    // The OBD boxes' bindings go before the boxes.
    if (::Binder) {
        // Only boxes recorded as bound are unbound, so channels that never got an OBD binding skip
        // the binder.
        for (const TRecorderValueInfo& info : FValueLabels) {
            if (info.AllowBound) {
                ::Binder->Unbind(info.CAllow);
            }
        }
    }
    // The section was created with ::Config as its parent and can outlive the panel. Its back
    // pointer is cleared only while it still names this panel, and Load and Save then return
    // early.
    if (FSectionRecorderPanel && FSectionRecorderPanel->CtlPanel == this) {
        FSectionRecorderPanel->CtlPanel = nullptr;
    }
}

TDataRecorder* TCtlRecorderPanel::Recorder() const {
    // With no recorder of its own, the panel follows the program's global recorder at every call.
    return FRecorder ? FRecorder : ::DataRecorder;
}

void TCtlRecorderPanel::SetVariablesType(TRecVariablesType Value) {
    // UNKNOWN_VARIABLES marks the unset state; a second call throws instead of switching the
    // candidate list under existing channels.
    if (FVariablesType != UNKNOWN_VARIABLES) {
        throw EProgrammingError(QStringLiteral("Programming error - VariablesType can be set only once"));
    }
    FVariablesType = Value;
}

TVariableRecList* TCtlRecorderPanel::Candidates() const {
    TDataRecorder* recorder = Recorder();
    if (!recorder) {
        return nullptr;
    }
    // Any other type has no list: the count is then 0, lookups give nullptr, and IndexOf gives -1.
    switch (FVariablesType) {
        case RECORDER_BUFFER_VARIABLES:
            return recorder->CurrentVariables();
        case RECORDER_ALL_VARIABLES:
            return recorder->AllVariables();
        default:
            return nullptr;
    }
}

int TCtlRecorderPanel::CandidateCount() const {
    const TVariableRecList* list = Candidates();
    return list ? list->Count() : 0;
}

TVariableRec* TCtlRecorderPanel::CandidateAt(int Index) const {
    const TVariableRecList* list = Candidates();
    return list ? list->Items(Index) : nullptr;
}

int TCtlRecorderPanel::CandidateIndexOf(const QString& VariableName) const {
    const TVariableRecList* list = Candidates();
    return list ? list->IndexOf(VariableName) : -1;
}

QString TCtlRecorderPanel::ChannelVariableName(int Index) const {
    const TRecorderValueInfo& info = GetValue(Index);
    // Empty for a channel without a variable, which Save writes as an empty name and Load then
    // ignores.
    return info.ARec && info.AIndex >= 0 ? info.VarName : QString();
}

// The candidate list can change under the channels. A channel keeps its index only while the same
// record still sits there under the same name; otherwise its variable is looked up again by name.
// For example, a variable moved from index 3 to 5 gives AIndex 5, and one that is gone gives -1
// and nullptr. Channels already at -1 are skipped, and the result reports whether any channel
// changed.
bool TCtlRecorderPanel::ValidateChannels() {
    bool changed = false;
    const int count = CandidateCount();
    for (TRecorderValueInfo& info : FValueLabels) {
        if (info.AIndex < 0) {
            continue;
        }
        const TVariableRec* rec = info.AIndex < count ? CandidateAt(info.AIndex) : nullptr;
        if (rec && rec == info.ARec && rec->Source && rec->Source->Name() == info.VarName) {
            continue;
        }
        const int index = CandidateIndexOf(info.VarName);
        info.AIndex = index;
        info.ARec = index >= 0 ? CandidateAt(index) : nullptr;
        changed = true;
    }
    return changed;
}

void TCtlRecorderPanel::SetPanelColors(const std::vector<TColor>& PanelColors) {
    FColors = PanelColors;
    // Colours apply to the first min(channels, colours) channels; the full list is kept for
    // SelectVariableColor.
    for (std::size_t i = 0; i < FValueLabels.size() && i < FColors.size(); ++i) {
        SetValueColors(FValueLabels[i].AValue, FColors[i], std::nullopt, FSheetsWhenShown);
    }
}

TColor TCtlRecorderPanel::SelectVariableColor(int ChannelIdx) const {
    // Every channel that gets a variable needs a colour at its index, so SetPanelColors must run
    // with enough colours before channels are filled.
    if (ChannelIdx < 0 || ChannelIdx >= static_cast<int>(FColors.size())) {
        throw EProgrammingError(QStringLiteral("Not enough defined colors"));
    }
    return FColors[static_cast<std::size_t>(ChannelIdx)];
}

int TCtlRecorderPanel::ChannelRow(int Idx) const {
    // Reads the cell position set by PrepareValuesPanel or ShowTwinValuePanels; ChannelColumn
    // works the same way.
    return GetValue(Idx).APanel->property("GridRow").toInt();
}

int TCtlRecorderPanel::ChannelColumn(int Idx) const {
    return GetValue(Idx).APanel->property("GridColumn").toInt();
}

void TCtlRecorderPanel::PrepareValuesPanel(int PanelCount, bool AExtendedStyle) {
    FExtendedStyle = AExtendedStyle;
    // The row count never exceeds the channel count, so LayoutGrid leaves no empty rows beyond the
    // channels.
    FRowCount = std::min(FRowCount, PanelCount);
    const int oldCount = ValuesCount();
    FValueLabels.resize(static_cast<std::size_t>(PanelCount));
    FDefaultLayout.assign(static_cast<std::size_t>(PanelCount), -1);
    // Extended style splits the channels into two columns of half each. With 16 channels half is
    // 8, so channel 11 goes to row 3, column 1. At least 1 keeps the modulo valid for a single
    // channel.
    const int half = std::max(1, PanelCount / 2);
    for (int i = 0; i < PanelCount; ++i) {
        TRecorderValueInfo& info = FValueLabels[static_cast<std::size_t>(i)];
        // A repeated call keeps existing boxes and only hands them the panel's current font; only
        // new channels are built.
        if (i < oldCount && info.APanel) {
            info.APanel->setFont(font());
            info.BPanel->setFont(font());
            SetNameFont(info, font());
            continue;
        }
        const QString n = QString::number(i);
        info.APanel = new QFrame(FValuesGrid);
        info.APanel->setObjectName(QStringLiteral("PnlValue_Rec") + n);
        info.APanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        info.APanel->installEventFilter(this);
        info.BPanel = new QWidget(info.APanel);
        info.BPanel->setObjectName(QStringLiteral("PnlDesc_Rec") + n);
        info.BDesc = new QToolButton(info.BPanel);
        info.BDesc->setObjectName(QStringLiteral("SpBValueDesc_Rec") + n);
        // The tag is 1-based so that 0 can mean "no channel" in the menu's own tag.
        info.BDesc->setProperty("Tag", i + 1);
        info.BDesc->setAutoRaise(true);
        info.BDesc->setCursor(Qt::PointingHandCursor);
        info.BDesc->installEventFilter(this);
        connect(info.BDesc, &QToolButton::clicked, this, [this, i] {
            const TRecorderValueInfo& v = GetValue(i);
            PopupChannelMenu(i + 1, v.BDesc->mapToGlobal(QPoint(2, 0)));
        });
        // The marker arrow; eventFilter swaps it for a larger one while the mouse is over it.
        info.ImgMarker = new QLabel(QStringLiteral("\u25BE"), info.BPanel);
        info.ImgMarker->setObjectName(QStringLiteral("ImgMarker_Rec") + n);
        info.ImgMarker->setAlignment(Qt::AlignCenter);
        info.ImgMarker->setCursor(Qt::PointingHandCursor);
        info.ImgMarker->installEventFilter(this);
        // Stays hidden until UpdateAllowCheckBox binds it to an OBD read flag.
        info.CAllow = new QCheckBox(info.BPanel);
        info.CAllow->setObjectName(QStringLiteral("ChBValueAllow_Rec") + n);
        info.CAllow->hide();
        info.AValue = new QLabel(QStringLiteral("---"), info.APanel);
        info.AValue->setObjectName(QStringLiteral("PnlValueDesc_Rec") + n);
        info.AValue->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QFont vf = font();
        vf.setBold(true);
        info.AValue->setFont(vf);
        // The value label is watched only when sheets are deferred, so that its Show event can
        // apply the pending sheet.
        if (FSheetsWhenShown) {
            info.AValue->installEventFilter(this);
        }
        info.CVisible = new QCheckBox(info.AValue);
        info.CVisible->setObjectName(QStringLiteral("ChBValueVisible_Rec") + n);
        info.CVisible->setChecked(true);
        info.CVisible->setProperty("Tag", i);
        // The show-graph box is shown only in extended style, but it starts checked in both
        // styles.
        info.CVisible->setVisible(FExtendedStyle);
        connect(info.CVisible, &QCheckBox::clicked, this, [this] {
            // Both flags are read-and-clear; the host polls them through RefreshRequired and
            // RedrawRequired.
            FRefreshRequired = true;
            FRedrawRequired = true;
            NotifyVisibleChange();
        });
        // New channels start empty until the first filling below.
        info.AIndex = -1;
        info.ARec = nullptr;
        const int row = FExtendedStyle ? i % half : i;
        const int col = FExtendedStyle ? i / half : 0;
        info.APanel->setProperty("GridRow", row);
        info.APanel->setProperty("GridColumn", col);
    }
    if (!FExtendedStyle) {
        // Twin view exists only in extended style, so it is forced off before the columns are
        // placed.
        FTwinView = false;
    }
    ShowTwinValuePanels();
    // Hosts hear of the filling once, with its final order.
    SelectChannels([this, PanelCount] {
        // First filling: the first visible candidates in candidate order.
        int channel = 0;
        // Invisible candidates fail SelectVariableForChannel and are skipped. For example, with
        // candidate 0 invisible and candidates 1 and 2 visible, channel 0 gets 1 and channel 1
        // gets 2.
        for (int c = 0; c < CandidateCount() && channel < PanelCount; ++c) {
            if (SelectVariableForChannel(channel, c)) {
                ++channel;
            }
        }
        // When the host drives the panel, the first 16 channels are overwritten by the default
        // names where those exist among the candidates.
        if (!FSelfHandled) {
            for (int i = 0; i < PanelCount && i < static_cast<int>(DefaultChannelVariables.size()); ++i) {
                const int c =
                    CandidateIndexOf(QLatin1String(DefaultChannelVariables[static_cast<std::size_t>(i)]));
                if (c >= 0) {
                    SelectVariableForChannel(i, c);
                }
            }
        }
    });
    // The filling becomes the default layout before the saved choice is loaded over it, so a reset
    // returns to this filling.
    SaveDefaultLayout();
    LayoutGrid();
}

bool TCtlRecorderPanel::SelectVariableForChannel(int ChannelIdx, int VariableIdx) {
    TVariableRec* rec = CandidateAt(VariableIdx);
    // False for a missing or invisible candidate or a channel out of range, and the channel then
    // stays as it was.
    if (!rec || !rec->Visible || ChannelIdx < 0 || ChannelIdx >= ValuesCount()) {
        return false;
    }
    TRecorderValueInfo& info = FValueLabels[static_cast<std::size_t>(ChannelIdx)];
    info.ARec = rec;
    info.AIndex = VariableIdx;
    info.VarName = rec->Source ? rec->Source->Name() : QString();
    // The value's font colour is the channel's colour, not the variable's; SelectVariableColor
    // throws when the channel has none.
    SetValueColors(info.AValue, SelectVariableColor(ChannelIdx), std::nullopt, FSheetsWhenShown);
    // While a selection round is open, the change is only marked, and EndSelectingChannels sends a
    // single notification for the whole round.
    if (FSelectingChannels > 0) {
        FChannelsSelected = true;
    } else {
        NotifyChannelChange(this);
    }
    return true;
}

void TCtlRecorderPanel::EndSelectingChannels() {
    // Only the outermost end of nested rounds sends, and only if some channel was actually
    // selected meanwhile.
    if (--FSelectingChannels == 0 && FChannelsSelected) {
        FChannelsSelected = false;
        NotifyChannelChange(this);
    }
}

bool TCtlRecorderPanel::CanNotify() const {
    // Blocked while any panel is notifying or while this panel's section is loading. A panel
    // without a section notifies only when FWithoutConfigSection is set.
    if (GNotifying) {
        return false;
    }
    if (FSectionRecorderPanel) {
        return !FSectionRecorderPanel->IsLoading();
    }
    return FWithoutConfigSection;
}

void TCtlRecorderPanel::NotifyChannelChange(QObject* Sender) {
    if (!CanNotify() || !FOnVariableChannelChange) {
        return;
    }
    // The flag is reset on an exception before rethrowing, so a failing host does not block every
    // later notification.
    GNotifying = true;
    try {
        FOnVariableChannelChange(Sender);
    } catch (...) {
        GNotifying = false;
        throw;
    }
    GNotifying = false;
}

void TCtlRecorderPanel::NotifyVisibleChange() {
    if (!CanNotify() || !FOnVariableVisibleChange) {
        return;
    }
    GNotifying = true;
    try {
        FOnVariableVisibleChange(this);
    } catch (...) {
        GNotifying = false;
        throw;
    }
    GNotifying = false;
}

void TCtlRecorderPanel::SetAllChannelsVisible(bool Value) {
    // With the flag set, each box's click handler skips its own notification but still sets the
    // refresh and redraw flags. The previous value is restored, so when called from within a
    // notification the closing notification is blocked too.
    const bool was = GNotifying;
    GNotifying = true;
    for (TRecorderValueInfo& info : FValueLabels) {
        if (info.CVisible->isChecked() != Value) {
            info.CVisible->click();
        }
    }
    GNotifying = was;
    // One notification for the whole switch instead of one per channel.
    NotifyVisibleChange();
}

// --- settings section

void TCtlRecorderPanel::InitConfigSection(const QString& SectionName, QAction* ActionResetSettings) {
    // The name and the reset action are kept even without ::Config, for the menu and for the later
    // load and save calls.
    FConfigSection = SectionName;
    FActionResetSettings = ActionResetSettings;
    if (!::Config) {
        return;
    }
    // A section already registered under this name is reused and pointed at this panel, so the
    // panel that registers last owns it.
    auto* section = qobject_cast<TConfigSectionRecorderPanel*>(::Config->Section(SectionName));
    if (!section) {
        section = new TConfigSectionRecorderPanel(::Config, SectionName);
    }
    section->CtlPanel = this;
    FSectionRecorderPanel = section;
}

void TCtlRecorderPanel::LoadConfigSection() {
    // Loads only this panel's section from the settings file; SaveConfigSection likewise writes
    // only it.
    if (FSectionRecorderPanel && ::Config) {
        ::Config->LoadIniFile({FConfigSection});
    }
}

void TCtlRecorderPanel::SaveConfigSection() {
    if (FSectionRecorderPanel && ::Config) {
        ::Config->SaveIniFile({FConfigSection});
    }
}

void TCtlRecorderPanel::SaveDefaultLayout() {
    for (int i = 0; i < ValuesCount(); ++i) {
        // Records each channel's current candidate index, or -1 for an empty channel.
        FDefaultLayout[static_cast<std::size_t>(i)] = GetValue(i).AIndex;
    }
    // The saved choice is loaded only after the first default is recorded, and never again by
    // later calls.
    if (!FFirstTimeConfigLoaded) {
        FFirstTimeConfigLoaded = true;
        LoadConfigSection();
    }
}

void TCtlRecorderPanel::ResetDefaultLayout() {
    for (int i = 0; i < ValuesCount(); ++i) {
        const int c = FDefaultLayout[static_cast<std::size_t>(i)];
        // Defaults that fall outside the current candidate list are skipped, and those channels
        // keep their variable.
        if (c >= 0 && c < CandidateCount()) {
            SelectVariableForChannel(i, c);
        }
    }
    SaveConfigSection();
    FRefreshRequired = true;
}

// --- display

bool TCtlRecorderPanel::RefreshRequired() {
    // Read-and-clear: only the first caller after a change sees true; RedrawRequired works the
    // same way.
    const bool r = FRefreshRequired;
    FRefreshRequired = false;
    return r;
}

bool TCtlRecorderPanel::RedrawRequired() {
    const bool r = FRedrawRequired;
    FRedrawRequired = false;
    return r;
}

void TCtlRecorderPanel::SetAutoResize(bool Value) {
    if (FAutoResize == Value) {
        return;
    }
    FAutoResize = Value;
    // Switching auto-resize on fits the bars and fonts at once; switching it off leaves the
    // current sizes in place.
    if (FAutoResize) {
        UpdateDescPanels();
        UpdateValueFonts();
    }
}

void TCtlRecorderPanel::SetTwinView(bool Value) {
    if (FTwinView == Value) {
        return;
    }
    FTwinView = Value;
    ShowTwinValuePanels();
    UpdateValueFonts();
}

void TCtlRecorderPanel::ShowTwinValuePanels() {
    const int count = ValuesCount();
    // With 16 channels in extended style, twin view puts channels 0–7 in column 0 and shows 8–15
    // in column 1, each column half the width. Without twin view, channels 0–7 take column 1 at
    // full width and 8–15 are hidden. In plain style every channel is in column 1.
    const int half = FExtendedStyle ? count / 2 : count;
    for (int i = 0; i < count; ++i) {
        QFrame* box = GetValue(i).APanel;
        if (i < half) {
            box->setProperty("GridColumn", FTwinView ? 0 : 1);
        } else if (FExtendedStyle) {
            box->setVisible(FTwinView);
        }
    }
    if (FTwinView) {
        // FColumnPercent[0] is column 0's share of the width, and column 1 takes the rest.
        FColumnPercent = {50, 50};
    } else {
        FColumnPercent = {0, 100};
    }
    LayoutGrid();
}

QFont TCtlRecorderPanel::FittingNameFont(QFont Font, int BarHeight) {
    // The name's whole line inside the bar's button, descenders included.
    for (int pixels = QFontInfo(Font).pixelSize(); pixels > 1 && QFontMetrics(Font).height() > BarHeight - 4;
         --pixels) {
        // The font shrinks one pixel at a time until its line height fits the bar minus 4,
        // stopping at 1 pixel. For example, a bar of 20 needs a height of 16 or less.
        Font.setPixelSize(pixels - 1);
    }
    return Font;
}

void TCtlRecorderPanel::SetNameFont(const TRecorderValueInfo& Info, const QFont& Font) {
    Info.BDesc->setProperty("NameFont", Font);
    SetDescText(Info, Info.BDesc->property("FullText").toString());
}

int TCtlRecorderPanel::FontSize(const QWidget* BDesc, const QWidget* AValue, int Divider) {
    // The resize helper gives fonts in pixels: counted in points at 96 dpi, as the design. A
    // channel's button counts with its name's font, not the smaller one a long name took.
    const QVariant name = BDesc->property("NameFont");
    const QFont f = name.isValid() ? name.value<QFont>() : BDesc->font();
    // A pixel-sized font is converted at 96 dpi: 12 px gives 9 points.
    const int points =
        f.pointSize() > 0 ? f.pointSize() : static_cast<int>(Round(f.pixelSize() * 72.0 / 96.0));
    // The value grows with its height above the bar. For example, a 9-point name, a 40-pixel value
    // and a 16-pixel button with Divider 3 give 9 + 8 + 2 = 19, and UpdateValueFonts adds 4 to
    // make 23.
    return points + (AValue->height() - BDesc->height()) / Divider + 2;
}

void TCtlRecorderPanel::ApplyFontSize(QWidget* W, int PointSize) {
    QFont f = W->font();
    // Kept at 1 point at least, since very small boxes can make the computed size zero or
    // negative.
    f.setPointSize(std::max(1, PointSize));
    W->setFont(f);
}

void TCtlRecorderPanel::UpdateValueFonts() {
    for (TRecorderValueInfo& info : FValueLabels) {
        ApplyFontSize(info.AValue, FontSize(info.BDesc, info.AValue, 3) + 4);
    }
}

void TCtlRecorderPanel::UpdateDescPanels() {
    for (TRecorderValueInfo& info : FValueLabels) {
        // The bar takes 40% of the box: a 50-pixel box gives a bar of 20. Storing it overrides the
        // designed bar height in LayoutChannel.
        const int bar = info.APanel->height() * 4 / 10;
        info.BPanel->setProperty("BarHeight", bar);
        LayoutChannel(info);
        QFont name = info.BDesc->font();
        // The name starts at 9 points per 18 pixels of bar (a bar of 20 gives 10 points) and then
        // shrinks until it fits.
        name.setPointSize(std::max(1, static_cast<int>(Round(bar / 18.0 * 9))));
        SetNameFont(info, FittingNameFont(name, bar));
    }
}

void TCtlRecorderPanel::LayoutGrid() {
    const int w = FValuesGrid->width();
    const int h = FValuesGrid->height();
    // At least one row, so the division below never divides by zero.
    const int rows = std::max(1, FRowCount);
    const int col0 = w * FColumnPercent[0] / 100;
    for (TRecorderValueInfo& info : FValueLabels) {
        const int row = info.APanel->property("GridRow").toInt();
        const int col = info.APanel->property("GridColumn").toInt();
        const int left = col == 0 ? 0 : col0;
        const int width = col == 0 ? col0 : w - col0;
        // Row edges come from integer division of the full height, so the rows fill it exactly.
        // For example, a height of 100 with 3 rows gives tops 0, 33, 66 and bottoms 33, 66, 100.
        const int top = row * h / rows;
        const int bottom = (row + 1) * h / rows;
        // Bottom margin 1, as the design.
        info.APanel->setGeometry(left, top, width, std::max(0, bottom - top - 1));
        LayoutChannel(info);
    }
}

void TCtlRecorderPanel::LayoutChannel(const TRecorderValueInfo& Info) {
    const QRect inner = Info.APanel->contentsRect();
    const QVariant bar = Info.BPanel->property("BarHeight");
    // The designed bar grows with the page as the resize helper grows the fonts.
    const TResizeHelper* helper = nullptr;
    // The nearest recording resize helper up the widget chain supplies the scales; without one,
    // design size is used.
    for (const QWidget* w = Info.BDesc; w && !helper; w = w->parentWidget()) {
        helper = TResizeHelper::RecordingHelper(w);
    }
    const int barHeight =
        bar.isValid() ? bar.toInt() : int(std::lround(FBarHeight * (helper ? helper->FHeightScale : 1.0)));
    // Without a stored bar height, the name font is refitted to the scaled designed bar on every
    // layout.
    if (!bar.isValid()) {
        Info.BDesc->setProperty("NameFont", FittingNameFont(Info.BPanel->font(), barHeight));
    }
    Info.BPanel->setGeometry(inner.left() + 1, inner.top(), std::max(0, inner.width() - 2), barHeight);
    const int bw = Info.BPanel->width();
    // The description starts after the OBD box only while that box is shown within the bar.
    const int allow = Info.CAllow->isVisibleTo(Info.BPanel) ? KCheckWidth : 0;
    Info.CAllow->setGeometry(0, 0, KCheckWidth, barHeight);
    // The marker's arrow is a character of the grown font.
    const int marker = int(std::lround(KMarkerWidth * (helper ? helper->FFontScale : 1.0)));
    Info.ImgMarker->setGeometry(bw - marker, 0, marker, barHeight);
    Info.BDesc->setGeometry(allow, 0, std::max(0, bw - allow - marker), barHeight);
    // Widths have just changed, so the name is elided again for the new room.
    SetDescText(Info, Info.BDesc->property("FullText").toString());
    Info.AValue->setGeometry(inner.left() + 1, inner.top() + barHeight, std::max(0, inner.width() - 2),
                             std::max(0, inner.height() - barHeight));
    // The show-graph box sits at the value's left edge over its full height.
    Info.CVisible->setGeometry(0, 0, KCheckWidth, Info.AValue->height());
}

bool TCtlRecorderPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        // The grid always covers the whole panel; its own resize then re-lays the channels below.
        if (Watched == FPanel) {
            FValuesGrid->setGeometry(FPanel->rect());
        } else if (Watched == FValuesGrid) {
            LayoutGrid();
            // Bars and fonts follow the size only with auto-resize, which is switched on by
            // SetAutoResize.
            if (FAutoResize) {
                UpdateDescPanels();
                UpdateValueFonts();
            }
        }
        return false;
    }
    if (Event->type() == QEvent::Show && FSheetsWhenShown) {
        if (auto* value = qobject_cast<QLabel*>(Watched)) {
            ApplyPendingSheet(value);
        }
        return false;
    }
    // Enter and Leave swap the marker. A release on the marker with any button, or a right-button
    // release on the name, opens the channel menu. A left release on the name is passed on, so the
    // button's click opens the menu instead.
    const bool release = Event->type() == QEvent::MouseButtonRelease;
    if (release || Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
        for (int i = 0; i < ValuesCount(); ++i) {
            const TRecorderValueInfo& info = GetValue(i);
            if (Watched != info.BDesc && Watched != info.ImgMarker) {
                continue;
            }
            if (!release) {
                // Marker image 1 under the mouse, 0 at rest.
                info.ImgMarker->setText(Event->type() == QEvent::Enter ? QStringLiteral("\u25BC")
                                                                       : QStringLiteral("\u25BE"));
                return false;
            }
            const auto* me = static_cast<QMouseEvent*>(Event);
            if (Watched == info.ImgMarker || me->button() == Qt::RightButton) {
                PopupChannelMenu(i + 1, info.BDesc->mapToGlobal(QPoint(2, 0)));
                // Consumed only on the name button, so the right click goes no further than the
                // menu.
                return Watched == info.BDesc;
            }
            return false;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TCtlRecorderPanel::UpdateValueLabels() {
    // Indexes are checked first so that no channel reads a record that has left the candidate
    // list.
    ValidateChannels();
    for (int i = 0; i < ValuesCount(); ++i) {
        TRecorderValueInfo& info = FValueLabels[static_cast<std::size_t>(i)];
        TVariable* v = info.ARec && info.AIndex >= 0 ? info.ARec->Source : nullptr;
        if (v) {
            QString text;
            TColor color;
            {
                // The variable is refreshed, formatted and asked for its colour under the lock;
                // the labels are set after it is released.
                TVariable::TSectionLock lock("TCtlRecorderPanel.UpdateValueLabels");
                v->Refresh(true);
                text = v->Formatted();
                color = v->GetColor(KNoOwnColor);
            }
            info.AValue->setText(text);
            // A variable without its own colour gives clNone, so the value shows the parent's
            // background.
            SetValueColors(info.AValue, std::nullopt, color == KNoOwnColor ? clNone : color,
                           FSheetsWhenShown);
        }
        UpdateCaptionsAndHints(i);
    }
}

void TCtlRecorderPanel::SetDescText(const TRecorderValueInfo& Info, const QString& Text) {
    // Six pixels are kept free inside the button for its margins.
    const int room = std::max(0, Info.BDesc->width() - 6);
    const QVariant name = Info.BDesc->property("NameFont");
    const QFont nameFont = name.isValid() ? name.value<QFont>() : Info.BDesc->font();
    // Fitted again only when what it depends on changed: the values tick sets it every time.
    const QString key = QString::number(room) + QLatin1Char('\n') + nameFont.key() + QLatin1Char('\n') + Text;
    // The cache key joins room, font and text. The work is skipped only while that key is
    // unchanged and the button still shows the text fitted last, so a direct setText is still
    // corrected.
    if (Info.BDesc->property("ElidedFrom").toString() == key &&
        Info.BDesc->property("ElidedText").toString() == Info.BDesc->text()) {
        return;
    }
    // The desktop's font is not the one the design was measured in: a name that would be cut takes
    // the largest smaller font it fits in.
    const QFont font = TResizeHelper::WidthFittingFont(nameFont, Text, room);
    if (Info.BDesc->font() != font) {
        Info.BDesc->setFont(font);
    }
    // A description too wide even so ends in an ellipsis rather than being cut on both sides.
    const QString elided = QFontMetrics(font).elidedText(Text, Qt::ElideRight, room);
    // The full text is kept, so later layouts can re-fit it from the untruncated name.
    Info.BDesc->setProperty("FullText", Text);
    Info.BDesc->setProperty("ElidedFrom", key);
    Info.BDesc->setProperty("ElidedText", elided);
    Info.BDesc->setText(elided);
}

void TCtlRecorderPanel::SetValueText(int Idx, const QString& Text) {
    GetValue(Idx).AValue->setText(Text);
}

void TCtlRecorderPanel::UpdateCaptionsAndHints(int Idx) {
    TRecorderValueInfo& info = FValueLabels.at(static_cast<std::size_t>(Idx));
    TDataRecorder* recorder = Recorder();
    // A channel without a variable shows "---" on its name, hides its value, clears its hints and
    // drops its OBD box.
    if (!info.ARec || info.AIndex < 0) {
        info.APanel->setToolTip(QString());
        info.AValue->setToolTip(QString());
        info.AValue->setText(QStringLiteral("---"));
        info.AValue->setVisible(false);
        info.BDesc->setToolTip(QString());
        SetDescText(info, QStringLiteral("---"));
        UpdateAllowCheckBox(Idx, false);
        return;
    }
    const QString desc = recorder ? recorder->GetVarDesc(info.ARec) : QString();
    const QString hint = recorder ? recorder->GetVarHint(info.ARec) : QString();
    SetDescText(info, desc);
    if (info.LblDesc) {
        info.LblDesc->setText(desc);
        info.LblDesc->setToolTip(hint);
    }
    info.APanel->setToolTip(hint);
    info.AValue->setToolTip(hint);
    info.BDesc->setToolTip(hint);
    info.AValue->setVisible(true);
}

void TCtlRecorderPanel::SetAllowsBindings(TOrvexController::TAllowsBindings* Value) {
    // A new bindings set marks a refresh, so the next cyclic update rebinds the OBD boxes.
    if (FAllowsBindings != Value) {
        FAllowsBindings = Value;
        FRefreshRequired = true;
    }
}

void TCtlRecorderPanel::UpdateAllowCheckBox(int Idx, bool Active) {
    TRecorderValueInfo& info = FValueLabels.at(static_cast<std::size_t>(Idx));
    // Switching the reading on is the answer to the user's choice of the variable, not to every
    // refresh: a box the user switched off stays off.
    const bool switchOn = std::exchange(info.AllowSwitchOn, false);
    // The description makes room for a shown box and takes it back.
    const auto relayout = qScopeGuard([this, &info, shown = !info.CAllow->isHidden()] {
        // The name is re-laid only when the box's shown state differs from its state on entry,
        // whichever way the function returns.
        if (info.CAllow->isHidden() == shown) {
            LayoutChannel(info);
        }
    });
    // Channels without a variable pass here at every refresh: the binder is searched only when
    // there is something to undo.
    if (info.AllowBound && ::Binder) {
        ::Binder->Unbind(info.CAllow);
    }
    // Every call starts from an unbound, hidden box, and the code below rebinds it only when every
    // condition holds.
    info.AllowBound = false;
    info.OAllow = nullptr;
    info.CAllow->hide();
    TModuleOBD* obd = ::OrvexManager ? ::OrvexManager->FindModule<TModuleOBD>() : nullptr;
    const TVariableRec* rec = info.ARec;
    // A box is offered only for an active channel whose variable has a source, with bindings set,
    // an OBD module and a binder present, and the variable's category in the module's recorder
    // categories.
    if (!Active || !rec || !rec->Source || !FAllowsBindings || !obd || !::Binder ||
        !obd->RecCategoryList().contains(rec->Category.trimmed())) {
        return;
    }
    info.CAllow->setToolTip(::Translate("Read from OBD"));
    const TBinding* binding = BindObdReadBox(info.CAllow, rec->Source, *FAllowsBindings);
    if (!binding) {
        return;
    }
    info.AllowBound = true;
    info.OAllow = qobject_cast<QCheckBox*>(binding->Control());
    // The recorder's box is shown only while the page box it is bound to exists and is not hidden.
    info.CAllow->setVisible(info.OAllow && !info.OAllow->isHidden());
    // A grey (partly checked) box counts as unchecked.
    if (switchOn && info.OAllow && !info.OAllow->isHidden() && info.OAllow->checkState() != Qt::Checked &&
        obd->ModuleCompatible()) {
        // The box's click runs the page's handler, which writes the flag. From grey, checking alone
        // would not count as a click: the box is cleared quietly first.
        if (info.OAllow->checkState() == Qt::PartiallyChecked) {
            const QSignalBlocker quiet(info.OAllow.data());
            info.OAllow->setCheckState(Qt::Unchecked);
        }
        info.OAllow->setChecked(true);
        ::Binder->ForceBindingEvents(binding->Variable(), info.OAllow.data());
    }
    ::Binder->ForceBindingEvents(nullptr, info.CAllow);
}

// --- channel menu

TRecorderMenuContext TCtlRecorderPanel::MenuContext() const {
    // A host's context provider replaces the program's context entirely, including the colours
    // action.
    if (FOnGetMenuContext) {
        return FOnGetMenuContext();
    }
    TRecorderMenuContext context = ProgramRecorderMenuContext(Recorder());
    context.ColorsAction =
        ::OrvexControllerVcl ? ::OrvexControllerVcl->Action("ActRecorderSelectColors") : nullptr;
    return context;
}

void TCtlRecorderPanel::PopupChannelMenu(int Tag, const QPoint& GlobalPos) {
    // The menu remembers the 1-based channel; PopMnChannelsPopup reads it when the menu is about
    // to show.
    FPopMnChannels->setProperty("Tag", Tag);
    FPopMnChannels->popup(GlobalPos);
}

void TCtlRecorderPanel::PopMnChannelsPopup() {
    ValidateChannels();
    // Tag 0 or one out of range leaves no current variable in the menu.
    const int tag = FPopMnChannels->property("Tag").toInt();
    TVariable* current = nullptr;
    if (tag >= 1 && tag <= ValuesCount()) {
        const TRecorderValueInfo& info = GetValue(tag - 1);
        current = info.ARec && info.AIndex >= 0 ? info.ARec->Source : nullptr;
    }
    const auto findExtreme = [this](bool FindMaximum) {
        return [this, FindMaximum](QAction* Item) {
            // Item data is the 1-based candidate index, handed to the host 0-based. The menu's tag
            // is cleared afterwards in every case.
            const int item = Item ? Item->data().toInt() : 0;
            if (item >= 1 && FPopMnChannels->property("Tag").toInt() >= 1) {
                if (FOnFindValueInBlock) {
                    FOnFindValueInBlock(item - 1, FindMaximum);
                }
                FRefreshRequired = true;
            }
            FPopMnChannels->setProperty("Tag", 0);
        };
    };
    BuildRecorderChannelMenu(
        FPopMnChannels, current, [this] { return CandidateCount(); },
        [this](int I) { return CandidateAt(I); }, FDefaultMenuVisible, FMinMaxMenuVisible, FMinMaxMenuVisible,
        [this](QAction* Item) { PopMnChannelsItemClick(Item); }, FActionResetSettings, findExtreme(false),
        findExtreme(true), [this](QAction*) { SetAllChannelsVisible(true); },
        [this](QAction*) { SetAllChannelsVisible(false); }, MenuContext());
}

// The tag is cleared before selecting, so a later item click without a new popup does nothing.
void TCtlRecorderPanel::PopMnChannelsItemClick(QAction* Item) {
    const int menuTag = FPopMnChannels->property("Tag").toInt();
    const int itemTag = Item ? Item->data().toInt() : 0;
    FPopMnChannels->setProperty("Tag", 0);
    if (itemTag > 0 && menuTag > 0) {
        // Only a successful choice by the user arms the one-time switch-on of OBD reading for that
        // channel.
        if (SelectVariableForChannel(menuTag - 1, itemTag - 1)) {
            FValueLabels[static_cast<std::size_t>(menuTag - 1)].AllowSwitchOn = true;
        }
        // The choice is saved even when the selection failed, so the section always matches the
        // channels.
        SaveConfigSection();
        FRefreshRequired = true;
    }
}

// --- IBaseView

void TCtlRecorderPanel::RetranslateUI() {
    // Indexes are checked first so that captions and OBD boxes describe the current records.
    ValidateChannels();
    for (int i = 0; i < ValuesCount(); ++i) {
        const TRecorderValueInfo& info = GetValue(i);
        info.CVisible->setToolTip(::Translate("Show or hide graph"));
        info.ImgMarker->setToolTip(::Translate("Click to select parameter"));
        // Channels without a variable pass false, which unbinds and hides their OBD box.
        UpdateAllowCheckBox(i, info.ARec && info.AIndex >= 0);
        UpdateCaptionsAndHints(i);
    }
}

void TCtlRecorderPanel::UpdateCyclicValues() {
    // Only a self-handled panel updates itself; otherwise the host drives these steps.
    if (!FSelfHandled) {
        return;
    }
    // A pending refresh costs a full retranslation, which also rebinds the OBD boxes, before the
    // values are read.
    if (RefreshRequired()) {
        RetranslateUI();
    }
    UpdateValueLabels();
}

void TCtlRecorderPanel::UpdateGUIToHardware() {
    ValidateChannels();
    const TRecorderMenuContext context = MenuContext();
    for (int i = 0; i < ValuesCount(); ++i) {
        const TRecorderValueInfo& info = GetValue(i);
        // A channel whose variable is not available in the menu context's availability falls back
        // to its default candidate. The refresh flag is set even when no valid default exists.
        if (info.ARec && !IsRecorderVariableAvailable(info.ARec, context.Availability)) {
            const int c = FDefaultLayout[static_cast<std::size_t>(i)];
            if (c >= 0 && c < CandidateCount()) {
                SelectVariableForChannel(i, c);
            }
            FRefreshRequired = true;
        }
    }
}
