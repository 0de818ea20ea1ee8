#pragma once
// The recorder values panel: a fixed number of channel boxes, each showing one recorded variable
// (description bar that opens the channel menu, value in the channel's colour, a box that shows or
// hides the channel's curve, and for an OBD value the "Read from OBD" box that mirrors the OBD
// live-data page's, given the page's bindings). Hosts move its panel PnlRecValues into their own
// layout: the recorder views (16 channels, two columns) and the readings side panel (3 channels,
// one column).
// The chosen variables are kept in an INI section ("Rec%d_Variable", 0-based).
//
// A channel may stay without a variable (fewer visible candidates than channels): it shows "---",
// saves an empty name and is skipped wherever channels are read.
//
// Main thread only.

#include "App.Preferences.h"
#include "Lib.BaseModule.h"
#include "Lib.DataRecorderMenu.h"
#include "Lib.Interfaces.h"
#include "Lib.OrvexController.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TCtlRecorderPanel;
class TDataRecorder;

// The default variable of each channel, channel 1 first.
extern const std::array<const char*, 16> DefaultChannelVariables;

struct TRecorderValueInfo {
    int AIndex = -1;  // index of the channel's variable among the candidates; -1 for none
    QFrame* APanel = nullptr;
    QLabel* AValue = nullptr;
    QWidget* BPanel = nullptr;
    QToolButton* BDesc = nullptr;
    QLabel* LblDesc = nullptr;    // optional mirror of the description; the panel makes none
    QCheckBox* CAllow = nullptr;  // "Read from OBD", mirroring OAllow
    QPointer<QCheckBox> OAllow;   // the OBD live-data page's box CAllow mirrors
    bool AllowSwitchOn = false;   // the user chose this variable: switch its reading on once
    bool AllowBound = false;      // CAllow has bindings to undo
    QCheckBox* CVisible = nullptr;
    QLabel* ImgMarker = nullptr;
    TVariableRec* ARec = nullptr;  // the candidate's descriptor, owned by the candidate list
    QString VarName;               // the name of ARec's variable, kept to find it again
};

// INI section of one panel: "Rec%d_Variable" = the channel's variable name.
class TConfigSectionRecorderPanel : public TConfigSection {
    Q_OBJECT
public:
    TConfigSectionRecorderPanel(QObject* AOwner, const QString& ASectionName);
    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    QPointer<TCtlRecorderPanel> CtlPanel;
};

using TFindValueInBlockProc = std::function<void(int VariableIdx, bool FindMaximum)>;

class TCtlRecorderPanel : public QWidget, public IBaseView {
    Q_OBJECT
public:
    // ARecorder: the recorder whose lists are the candidates (the program's when nullptr).
    explicit TCtlRecorderPanel(QWidget* AParent = nullptr, TDataRecorder* ARecorder = nullptr);
    ~TCtlRecorderPanel() override;

    // --- candidates
    TRecVariablesType VariablesType() const { return FVariablesType; }
    // Write once: EProgrammingError when already set.
    void SetVariablesType(TRecVariablesType Value);
    int CandidateCount() const;
    // std::out_of_range outside 0 .. CandidateCount() - 1; nullptr without a list.
    TVariableRec* CandidateAt(int Index) const;
    int CandidateIndexOf(const QString& VariableName) const;

    // --- channels
    void SetPanelColors(const std::vector<TColor>& PanelColors);
    void PrepareValuesPanel(int PanelCount, bool AExtendedStyle);
    // EProgrammingError "Not enough defined colors" without a colour for the channel.
    TColor SelectVariableColor(int ChannelIdx) const;
    bool SelectVariableForChannel(int ChannelIdx, int VariableIdx);
    // Runs Select, whose channel selections tell the host once, when it is done (and a channel
    // was selected): a view refreshes and synchronises on the whole new order, not on each step.
    template <class F>
    void SelectChannels(F&& Select) {
        ++FSelectingChannels;
        try {
            Select();
        } catch (...) {
            if (--FSelectingChannels == 0) {
                FChannelsSelected = false;
            }
            throw;
        }
        EndSelectingChannels();
    }
    const TRecorderValueInfo& GetValue(int Index) const {
        return FValueLabels.at(static_cast<std::size_t>(Index));
    }
    int ValuesCount() const { return static_cast<int>(FValueLabels.size()); }
    // The channel's variable name, empty for a channel without one.
    QString ChannelVariableName(int Index) const;
    // The recorder rebuilds its variable list when the selection changes, freeing the descriptors
    // the channels point to: each channel finds its variable again by name (or is left without
    // one). Cheap; readers of ARec call it first. True when a channel changed.
    bool ValidateChannels();

    // --- settings section
    void InitConfigSection(const QString& SectionName, QAction* ActionResetSettings);
    void LoadConfigSection();
    void SaveConfigSection();
    void SaveDefaultLayout();
    void ResetDefaultLayout();
    void ResetDefaults() { ResetDefaultLayout(); }
    TConfigSectionRecorderPanel* SectionRecorderPanel() const { return FSectionRecorderPanel; }

    // --- display
    void UpdateValueLabels();
    void UpdateCaptionsAndHints(int Idx);
    // The channel's "Read from OBD" box: hidden and unbound, and with Active, for an OBD variable
    // whose box the OBD live-data page has, bound to that box's flag with the page's handlers.
    void UpdateAllowCheckBox(int Idx, bool Active);
    // Sets the value text of a channel (the recorder views write the value of their sample).
    void SetValueText(int Idx, const QString& Text);
    void UpdateValueFonts();
    void UpdateDescPanels();
    void ShowTwinValuePanels();
    static int FontSize(const QWidget* BDesc, const QWidget* AValue, int Divider);
    // Check all / uncheck all: one visibility notification.
    void SetAllChannelsVisible(bool Value);

    // --- properties
    QWidget* Panel() const { return FPanel; }
    QWidget* ValuesGrid() const { return FValuesGrid; }
    QMenu* PopMnChannels() const { return FPopMnChannels; }
    // Reading returns the flag and clears it.
    bool RefreshRequired();
    bool RedrawRequired();
    void SetRefreshRequired() { FRefreshRequired = true; }
    bool AutoResize() const { return FAutoResize; }
    void SetAutoResize(bool Value);
    bool ExtendedStyle() const { return FExtendedStyle; }
    bool TwinView() const { return FTwinView; }
    void SetTwinView(bool Value);
    bool MinMaxMenuVisible() const { return FMinMaxMenuVisible; }
    void SetMinMaxMenuVisible(bool Value) { FMinMaxMenuVisible = Value; }
    bool DefaultMenuVisible() const { return FDefaultMenuVisible; }
    void SetDefaultMenuVisible(bool Value) { FDefaultMenuVisible = Value; }
    bool SelfHandled() const { return FSelfHandled; }
    void SetSelfHandled(bool Value) { FSelfHandled = Value; }
    // The OBD live-data page's "Read from OBD" bindings by reading, handed over by the host; the
    // boxes are set up again at the next refresh.
    TOrvexController::TAllowsBindings* AllowsBindings() const { return FAllowsBindings; }
    void SetAllowsBindings(TOrvexController::TAllowsBindings* Value);
    // For a host that keeps the values hidden (the compact chart): a value label's colours are
    // applied when the label is first shown rather than when they are set. Before PrepareValuesPanel.
    // Not for shown panels: a sheet takes the parents' palette of its first polish, and the pages
    // recolour their panels after that.
    bool SheetsWhenShown() const { return FSheetsWhenShown; }
    void SetSheetsWhenShown(bool Value) { FSheetsWhenShown = Value; }
    bool WithoutConfigSection() const { return FWithoutConfigSection; }
    void SetWithoutConfigSection(bool Value) { FWithoutConfigSection = Value; }
    // The grid's rows and the width of column Col in percent (layout tests and hosts).
    int RowCount() const { return FRowCount; }
    int ColumnPercent(int Col) const { return FColumnPercent.at(static_cast<std::size_t>(Col)); }
    // The grid cell of a channel's box.
    int ChannelRow(int Idx) const;
    int ChannelColumn(int Idx) const;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // --- events
    TFindValueInBlockProc FOnFindValueInBlock;
    std::function<void(QObject* Sender)> FOnVariableChannelChange;
    std::function<void(QObject* Sender)> FOnVariableVisibleChange;
    // What the channel menu offers with the connected hardware; the program's state when empty.
    std::function<TRecorderMenuContext()> FOnGetMenuContext;

    // Pops the channel menu for channel Tag (1-based) at the given global point.
    void PopupChannelMenu(int Tag, const QPoint& GlobalPos);
    void PopMnChannelsPopup();
    void PopMnChannelsItemClick(QAction* Item);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TConfigSectionRecorderPanel;
    bool CanNotify() const;
    void NotifyChannelChange(QObject* Sender);
    void EndSelectingChannels();
    void NotifyVisibleChange();
    void LayoutGrid();
    void LayoutChannel(const TRecorderValueInfo& Info);
    void ApplyFontSize(QWidget* W, int PointSize);
    // Font, lowered until a channel name's line fits a bar of BarHeight pixels.
    static QFont FittingNameFont(QFont Font, int BarHeight);
    // The font of the channel's name (kept in "NameFont"); a long name may take a smaller one.
    static void SetNameFont(const TRecorderValueInfo& Info, const QFont& Font);
    // The description in the name's font, or a smaller one it fits the button in; elided only when
    // it does not fit even so. The full text stays in "FullText".
    static void SetDescText(const TRecorderValueInfo& Info, const QString& Text);
    TRecorderMenuContext MenuContext() const;
    TVariableRecList* Candidates() const;
    TDataRecorder* Recorder() const;

    TDataRecorder* FRecorder;
    QWidget* FPanel;
    QWidget* FValuesGrid;
    QMenu* FPopMnChannels;
    QAction* FActionResetSettings = nullptr;
    QPointer<TConfigSectionRecorderPanel> FSectionRecorderPanel;
    QString FConfigSection;
    TRecVariablesType FVariablesType = UNKNOWN_VARIABLES;
    std::vector<TColor> FColors;
    std::vector<TRecorderValueInfo> FValueLabels;
    std::vector<int> FDefaultLayout;
    TOrvexController::TAllowsBindings* FAllowsBindings = nullptr;
    bool FFirstTimeConfigLoaded = false;
    bool FRefreshRequired = false;
    bool FRedrawRequired = false;
    bool FAutoResize = false;
    bool FExtendedStyle = true;
    bool FMinMaxMenuVisible = true;
    bool FDefaultMenuVisible = true;
    bool FTwinView = true;
    bool FSelfHandled = false;
    bool FWithoutConfigSection = false;
    bool FSheetsWhenShown = false;
    int FSelectingChannels = 0;
    bool FChannelsSelected = false;
    int FRowCount = 8;
    std::array<int, 2> FColumnPercent{50, 50};
    int FBarHeight = 17;
};
