#pragma once
// The model of the readings grid beside every page: cell objects (headers, values, bars, row
// labels, the recorder-channel rows), the groups that arrange them into rows, and TGridData, which
// keeps one cell-data record per grid cell, maps each UI-state variable to the cells that show it
// and turns a change of one variable into the repaint of exactly those cells. Structural changes
// (a group shown, hidden, collapsed, a cylinder count changed) are requested with
// FUpdateGridRequired and applied once per display cycle as a full refresh.
//
// Colours stay TColor (0x00BBGGRR) until painted. Cell objects belong to their group, groups to
// the grid data; cells hold variables by reference only. The grid data must outlive nothing it
// registers: its draw and click procedures refer back to cells it owns.
//
// Main thread only.

#include "Lib.Rtl.h"
#include "OrvexReadingsGrid.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QFont;
class TBoolVariable;
class TGridData;
class TVariable;
class TVariableRec;

// A cell's colours and font; FontSize > 0 is the height of the character cell (ascent + descent),
// < 0 the height of the characters alone. Every drawn text is bold.
struct TStyle {
    TColor BackgroundColor = 0;
    TColor FontColor = 0;
    int FontSize = 0;
};

extern const TStyle HeaderStyle;
extern const TStyle ObdHeaderStyle;
extern const TStyle EmulHeaderStyle;
extern const TStyle ValueStyle;
extern const TStyle DescriptionStyle;
extern const TStyle PetrolLabelStyle;
extern const TStyle PetrolBarStyle;
extern const TStyle GasLabelStyle;
extern const TStyle GasBarStyle;
extern const TStyle TrueTimeStyle1;
extern const TStyle TrueTimeStyle2;
extern const TStyle TrueTimeStyle3;
extern const TStyle TrueTimeStyle4;

// The bold font of a style's FontSize (see TStyle); built once per size.
QFont StyleFont(int FontSize);

enum TCellAlignment { taLeftJustify, taRightJustify, taCenter };

class TBaseCellObject;
class THeader;
class TGridValue;
class TDescription;

using TBaseDrawCellProc =
    std::function<void(TOrvexReadingsGrid* Sender, const TGridRect& Rect, TGridDrawState State)>;
using TBaseClickCellProc = std::function<void(TOrvexReadingsGrid* Sender, TGridData* Data)>;
using TDrawHeaderProc = std::function<void(TOrvexReadingsGrid* Sender, const TGridRect& Rect, THeader* Header,
                                           TGridDrawState State)>;
using TDrawValueProc = std::function<void(TOrvexReadingsGrid* Sender, const TGridRect& Rect,
                                          TGridValue* Value, TGridDrawState State)>;
using TDrawDescriptionProc = std::function<void(TOrvexReadingsGrid* Sender, const TGridRect& Rect,
                                                TDescription* Description, TGridDrawState State)>;

// The recorder channels that the three selectable rows mirror (the recorder values panel).
class IReadingsChannels {
public:
    virtual ~IReadingsChannels() = default;
    // The position of the first variable of that exact name in the recorder's list of all
    // variables, -1 when it is not listed.
    virtual int FindRecorderVariable(const QString& Name) = 0;
    // Puts the listed variable at Index on the channel (its AIndex and ARec).
    virtual void SetChannelVariable(int Channel, int Index) = 0;
    virtual TVariableRec* ChannelRec(int Channel) = 0;
    // The texts of the channel's value panel and of its name button.
    virtual QString ChannelValueText(int Channel) = 0;
    virtual QString ChannelValueHint(int Channel) = 0;
    virtual QString ChannelCaption(int Channel) = 0;
};

// --- Cell objects

class TBaseCellObject {
public:
    // FColIdx = Slot x Span: a cell of span 32 in slot 2 starts at column 64.
    TBaseCellObject(int Slot, int Span);
    virtual ~TBaseCellObject() = default;
    TBaseCellObject(const TBaseCellObject&) = delete;
    TBaseCellObject& operator=(const TBaseCellObject&) = delete;

    // Places the cell into the row the owning group has just appended.
    virtual void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) = 0;
    // Hint and cursor of every grid cell of the span.
    virtual void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) = 0;

    int FColIdx;
    int FColCnt;
    int FRowIdx = -1;
    TStyle FStyle;
    TCellAlignment FAlignment = taLeftJustify;
    bool FLeftSeparator = true;
    bool FRightSeparator = true;

    // Vertical lines in 0x808080 at the left edge and one pixel inside the right edge.
    void DrawSeparators(QPainter& Canvas, const TGridRect& Rect) const;

protected:
    // Steps 1 to 3 of the placement: row, merge, draw (and click) procedure.
    void Place(TOrvexReadingsGrid* Grid, TGridData* Data, const TBaseDrawCellProc& Draw,
               const TBaseClickCellProc& Click = nullptr);
    void SetSpanCursor(TGridData* Data, Qt::CursorShape Cursor);
    void SetSpanHint(TGridData* Data, const QString& Hint);

    TGridData* FData = nullptr;  // set when placed
};

class THeader : public TBaseCellObject {
public:
    THeader(const QString& Caption, int Slot, int Span, bool HasExpander, const TStyle& Style,
            TCellAlignment Alignment, const TDrawHeaderProc& DrawProc = nullptr);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    virtual void DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, THeader* Header,
                                 TGridDrawState State);
    void DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State);
    // Runs the expander event and asks for a full refresh; nothing without an event.
    void ClickCell(TOrvexReadingsGrid* Grid, TGridData* Data);

    QString FCaption;
    bool FHasExpander;
    bool FExpanderDown = false;
    std::function<void(QObject* Sender)> FOnExpanderClick;
    bool FIsSelectable = false;
    TDrawHeaderProc FDrawCellProc;
    int FTag = 0;
};

class TSelectableHeader : public THeader {
public:
    TSelectableHeader(int Channel, int Slot, int Span, const TStyle& Style);
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    // Takes the channel's name button text; true when it changed.
    bool UpdateCaption(TGridData* Data);

    int FIndex;
};

class TGridValue : public TBaseCellObject {
public:
    TGridValue(TVariable* Variable, int Slot, int Span, const TStyle& Style, TCellAlignment Alignment,
               const TDrawValueProc& DrawProc = nullptr);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    virtual QString GetText(TGridData* Data);
    virtual TColor GetBackgroundColor();
    virtual TColor GetFontColor();
    virtual void DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridValue* Value,
                                 TGridDrawState State);
    virtual void DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State);

    TVariable* FVariable;
    TDrawValueProc FDrawCellProc;
    bool FForceHandPoint = false;
    bool FDrawTopLine = false;
    QString FHintSuffix;
};

class TSuspiciousValue : public TGridValue {
public:
    TSuspiciousValue(TVariable* Variable, int Slot, int Span, const TStyle& Style, TCellAlignment Alignment,
                     const std::vector<TBoolVariable*>& SuspVariables);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    TColor GetFontColor() override;

    std::vector<TBoolVariable*> FSuspVariables;
    TColor FSuspiciousColor = 0xFF00FF;
};

class TGridProgressValue : public TSuspiciousValue {
public:
    TGridProgressValue(TVariable* Variable, int Slot, int Span, double Min, double Max, const TStyle& Style,
                       TCellAlignment Alignment, const std::vector<TBoolVariable*>& SuspVariables);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    void DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State) override;
    // The filled width of a bar Width pixels wide: 0 below Min, all from Max, else the share
    // rounded half to even.
    static int FillWidth(int Width, double Value, double Min, double Max);

    double FMin;
    double FMax;
    bool FDrawAdditionalBottomSeparator = false;
};

class TSelectableValue : public TGridValue {
public:
    // Puts DefaultVariable on the recorder channel; EProgrammingError when the recorder does not
    // list it.
    TSelectableValue(TVariable* DefaultVariable, int Channel, int Slot, int Span, const TStyle& Style,
                     IReadingsChannels* Channels);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    QString GetText(TGridData* Data) override;
    void DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridValue* Value,
                         TGridDrawState State) override;
    // True when the channel's variable, value text or hint differ from what was shown.
    bool UpdateValue(TGridData* Data);

    int FIndex;
    QString FLastText;
    QString FLastHint;
};

class TDescription : public TBaseCellObject {
public:
    TDescription(TVariable* Variable, int Slot, int Span, const TStyle& Style,
                 const TDrawDescriptionProc& DrawProc = nullptr);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    virtual TColor GetBackgroundColor();
    void DrawCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State);
    void DrawDefaultCell(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TGridDrawState State);

    TVariable* FVariable;
    TDrawDescriptionProc FDrawCellProc;
    bool FDrawTopLine = false;
};

class TObdSystemStateDescription : public TDescription {
public:
    TObdSystemStateDescription(TVariable* Variable, int Slot, int Span, const TStyle& Style,
                               TVariable* SystemStateVariable);
    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    TColor GetBackgroundColor() override;

    TVariable* FObdSystemStateVariable;
};

// --- Groups

class TGroup {
public:
    TGroup(const QString& Name, std::vector<THeader*> Headers, std::vector<TGridValue*> Values,
           std::vector<TDescription*> Descriptions);
    virtual ~TGroup();
    TGroup(const TGroup&) = delete;
    TGroup& operator=(const TGroup&) = delete;

    void ConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data);
    virtual void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data);

    bool FVisible = true;
    QString FName;
    std::vector<THeader*> FHeaders;            // owned
    std::vector<TGridValue*> FValues;          // owned
    std::vector<TDescription*> FDescriptions;  // owned
    int FFirstRowIdx = -1;
    int FLastRowIdx = -1;

protected:
    virtual void DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) = 0;
    static void ShowRows(TOrvexReadingsGrid* Grid, int First, int Last, bool Show);
};

class TExpandableGroup : public TGroup {
public:
    using TGroup::TGroup;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    void ExpanderClick(QObject* Sender);

    bool FExpanded = true;

protected:
    std::function<void(QObject*)> ExpanderEvent() {
        return [this](QObject* Sender) { ExpanderClick(Sender); };
    }
};

class TMulticolumnGroup : public TExpandableGroup {
public:
    TMulticolumnGroup(const QString& Name, std::vector<THeader*> Headers, std::vector<TGridValue*> Values,
                      std::vector<TDescription*> Descriptions);
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;

    int FColCount;
    int FColValues;

protected:
    void DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
};

class TMulticolumnMasterHeadGroup : public TMulticolumnGroup {
public:
    TMulticolumnMasterHeadGroup(const QString& Name, std::vector<THeader*> Headers,
                                std::vector<TGridValue*> Values, std::vector<TDescription*> Descriptions,
                                THeader* MasterHeader);
    ~TMulticolumnMasterHeadGroup() override;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;

    THeader* FMasterHeader;

protected:
    void DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
};

class TReadingsInjTimeGroup : public TExpandableGroup {
public:
    // The injection-time rows of cylinders 1 to 8 over the main and auxiliary modules' variables.
    struct TSources {
        std::array<TVariable*, 8> PetrolTime{};                    // Tarvo FRealTimePetrol
        std::array<TVariable*, 8> GasTime{};                       // Tarvo FRealTimeGas
        std::array<TBoolVariable*, 8> InjectorCorrectionActive{};  // Tarvo FLocalInjectorCorrectionActive
        TVariable* DetectedMicroInj = nullptr;                     // Tarvo FRealDetectedMicroInjMPI
        std::array<TBoolVariable*, 8> SuspiciousPetrolTime{};      // DI FDILocalIsSuspiciousPetrolTime
        TBoolVariable* SuspiciousInput1 = nullptr;                 // emulation
        TBoolVariable* SuspiciousOutput1 = nullptr;                // emulation
    };
    explicit TReadingsInjTimeGroup(const TSources& Sources);
    ~TReadingsInjTimeGroup() override;
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    // Lays the header label over the master header, 1 px inside.
    void UpdateHeaderLabel(TOrvexReadingsGrid* Grid, TGridData* Data);

    QWidget* FHeaderLabel = nullptr;
    THeader* FMasterHeader;
    std::vector<TGridValue*> FPetrolValues;
    std::vector<TDescription*> FPetrolDescriptions;
    std::vector<TGridValue*> FGasValues;
    std::vector<TDescription*> FGasDescriptions;
    bool FGasInjHeatBlinkHideColor = false;
    bool FPetrolInjMicroInjBlinkHideColor = false;
    bool FPetrolInjMicroInjBlinkRunning = false;

protected:
    void DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;

private:
    void DrawPetrolDescription(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TDescription* Description);
    void DrawGasDescription(TOrvexReadingsGrid* Grid, const TGridRect& Rect, TDescription* Description,
                            int Cylinder);

    TSources FSources;
    TGridData* FData = nullptr;
};

class TRawTimePetrolGroup : public TExpandableGroup {
public:
    struct TSources {
        std::array<TVariable*, 4> TrueInjTime{};         // DI FDILocalTrueInjTime[1..4]
        TVariable* InjCntSelectedCyl = nullptr;          // DI FDILocalInjCntSelectedCyl
        TBoolVariable* SelectedCylSuspicious = nullptr;  // DI FDILocalSelectedCylSuspiciousPetrolTime
        std::array<std::array<TVariable*, 4>, 8>
            CylinderTimes{};                                   // [cylinder][injection]: DI FDIRealTimePetrol
        std::array<TBoolVariable*, 8> SuspiciousPetrolTime{};  // DI FDILocalIsSuspiciousPetrolTime
    };
    TRawTimePetrolGroup(TReadingsInjTimeGroup* ParentGroup, const TSources& Sources);
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
    // The header colour of injection N by the injections per cycle C of the selected cylinder.
    static TColor InjectionHeaderColor(int N, int C, TColor StyleColor);

    TReadingsInjTimeGroup* FParentGroup;
    std::vector<TGridValue*> FW1Values;

protected:
    void DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;

private:
    void DrawInjectionHeader(TOrvexReadingsGrid* Grid, const TGridRect& Rect, THeader* Header);
    TSources FSources;
};

class TSelectableGroup : public TGroup {
public:
    TSelectableGroup(const QString& Name, TSelectableHeader* Header, TSelectableValue* Value);
    void UpdateGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;

protected:
    void DoConfigureGrid(TOrvexReadingsGrid* Grid, TGridData* Data) override;
};

// --- Grid data

struct TCellData {
    int Row = 0;
    int Col = 0;
    TBaseClickCellProc ClickProc;
    TBaseDrawCellProc DrawProc;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
    QString Hint;
};

using TChangeProc = std::function<void(TCellData* Data, TBaseCellObject* Object)>;

class TCellBinding {
public:
    explicit TCellBinding(const TChangeProc& ChangeProc) : ChangeProc(ChangeProc) {}
    void Add(TCellData* Data, TBaseCellObject* Object);
    // The handler bound read-only to the variable: the change procedure for every pair, in order.
    void OnVariableChange();

    std::vector<TCellData*> Datas;
    std::vector<TBaseCellObject*> Objects;
    TChangeProc ChangeProc;
};

// What the groups ask of the program (set by the panel; an unset hook answers false).
struct TReadingsGridHooks {
    std::function<bool(int Cylinder)> IsActiveCylinder;  // 1-based
    std::function<bool()> GasLabelsBlink;
    std::function<bool()> RawTbDIFull;     // "Extended view (Full)" checked
    std::function<bool()> RawTbDICompact;  // "Extended view (Compact)" checked
    std::function<QStringList()> EmulRecCategories;
    std::function<QStringList()> ObdRecCategories;
    std::function<QString(const QString& Text)> Translate;  // identity when unset
};

class TGridData {
public:
    // The index of cells is checked against these (the panel builds 96 x 75).
    static constexpr int MaxCols = 1000;
    static constexpr int MaxRows = 1000;

    TGridData(TOrvexReadingsGrid* Grid, IReadingsChannels* Channels);
    ~TGridData();
    TGridData(const TGridData&) = delete;
    TGridData& operator=(const TGridData&) = delete;

    void AddGroup(TGroup* Group);  // takes ownership
    void AddSelectableGroup(TSelectableGroup* Group);
    TGroup* FindGroup(const QString& Name) const;
    void ConfigureGrid();
    // The record of a cell, made on first use; EProgrammingError beyond the 1000 x 1000 limit.
    TCellData* GetCellData(int Col, int Row);
    void AddDependentCell(TCellData* Data, TBaseCellObject* Object, TVariable* Variable);
    void ClickCell(TOrvexReadingsGrid* Grid, int Col, int Row);
    void DrawCell(TOrvexReadingsGrid* Grid, int Col, int Row, const TGridRect& Rect, TGridDrawState State);
    void RefreshGrid();
    void RealVariableChanged(TCellData* Data, TBaseCellObject* Object);
    void CheckAndUpdateGrid();
    void CheckAndSelectableGrid();
    void UpdateSelectablePanelsConfig();
    void UpdateSelectablePanels();

    QString Translate(const QString& Text) const;
    bool HookTrue(const std::function<bool()>& Hook) const { return Hook && Hook(); }
    bool IsActiveCylinder(int Cylinder) const {
        return FHooks.IsActiveCylinder && FHooks.IsActiveCylinder(Cylinder);
    }

    TOrvexReadingsGrid* FGrid;
    IReadingsChannels* FChannels;
    TReadingsGridHooks FHooks;
    std::vector<std::unique_ptr<TGroup>> FGroups;
    std::vector<TSelectableGroup*> FSelectableGroups;
    std::vector<TSelectableHeader*> FSelectableHeaders;
    std::vector<TSelectableValue*> FSelectableValues;
    std::vector<std::unique_ptr<TCellData>> FCellData;
    // Bindings in the order of their first registration, so binding them is deterministic.
    std::vector<std::pair<TVariable*, std::unique_ptr<TCellBinding>>> FCellBindings;
    std::unordered_map<TVariable*, TCellBinding*> FCellBindingIndex;
    TCellData* FDataCache = nullptr;
    int FInjLabelRow = -1;
    int FMouseRow = 0;
    bool FUpdateGridRequired = false;
    bool FUpdateSelectableRequired = false;

private:
    // Column x rows + row, sized to the grid's rows and columns and grown on demand (on the heap:
    // the fixed block of 1,000,001 slots would be 8 MB inside the object on 64-bit).
    std::vector<TCellData*> FFastCellData;
    int FFastRows = 0;
    int FFastCols = 0;
};
