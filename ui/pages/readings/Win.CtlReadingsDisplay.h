#pragma once
// TCtlReadingsDisplay: a numbered set of configurable readings displays for the two readings
// windows. Each display shows one variable of the recorder's full list (AllVariables) in one of
// eight looks ("templates"): a large label, a red, green or blue bar, a yellow or grey
// seven-segment display, an orange-green or purple-blue two-sided indicator. A click on a
// display's description opens its menu: the recorder's channel menu, the look, and (only when the
// window gives both layout callbacks) the window's layout. The choice per display is kept in an
// INI section of the program's INI file ("Display%d_Variable", "Display%d_Template", from 1).
//
// Every look and the display frame are built by factory functions (no cloning of design panels);
// each built control is named ChildControlName(design name): the name prefix ("" or "Small_"),
// then "<design name>_<display number>". One look handler (TReadingsType) per template exists for
// the whole program, made by the first display control.
//
// The control itself is never shown: the windows place the outer panels PrepareDisplayAndBinding
// returns. The variable is bound read-only through the binder; the handler formats, scales and
// colours the value. Main thread only.

#include "Lib.DataRecorderMenu.h"
#include "Lib.Interfaces.h"
#include "Lib.OrvexController.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TBinding;
class TCtlReadingsDisplay;
class TPlaceHolder;
class TDataRecorder;
class TImageList;
class TMemIniFile;
class TResizeHelper;
class TSelectedImage;
class TVariable;
class TVariableRec;
struct TVariableChange;

// The persistent choice of one display.
struct TReadingsDisplayConfig {
    int VarIndex = -1;  // index in the recorder's AllVariables
    QString VarName;    // name of the UI-state variable
    QString Template;   // template name
};

// One built display.
struct TReadingsDisplayInfo {
    int AIndex = -1;               // index of the chosen variable in AllVariables
    QFrame* APanel = nullptr;      // the outer panel, placed by the window
    QFrame* AValue = nullptr;      // holds the template panel
    QFrame* BPanel = nullptr;      // the description bar
    QToolButton* BDesc = nullptr;  // the description; its "Tag" is the display number + 1
    QLabel* LblDesc = nullptr;     // optional mirror of the description (none made here)
    QCheckBox* CAllow = nullptr;   // "Read from OBD", mirroring OAllow
    QPointer<QCheckBox> OAllow;    // the OBD live-data page's box CAllow mirrors
    QCheckBox* CVisible = nullptr;
    TSelectedImage* ImgMarker = nullptr;
    QString Template;                  // the look shown now
    QWidget* TemplatePanel = nullptr;  // the built template panel
    QWidget* Control = nullptr;        // the value control inside it
    TVariable* Variable = nullptr;     // the bound UI-state variable
    TBinding* Binding = nullptr;
    class TReadingsType* Handler = nullptr;
};

// The look handler of one template. Sizes are pixels.
class TReadingsType {
public:
    explicit TReadingsType(const QString& ATemplate);
    virtual ~TReadingsType() = default;
    TReadingsType(const TReadingsType&) = delete;
    TReadingsType& operator=(const TReadingsType&) = delete;

    const QString& TemplateName() const { return FTemplateName; }
    // Records the design sizes from Ctl's design controls; Source is the design name of the
    // template panel to build, Target the design name of the value control in it.
    // EProgrammingError "Unknown template: %s" for a name the kind does not know.
    virtual void DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target);
    virtual void Init(QWidget* Control, const TVariableRec* ARec);
    // Sender: the built template panel, whose grandparent is the outer panel.
    virtual void Resize(QWidget* Sender);
    virtual void UpdateColors(QWidget* Control, TVariable* Variable);
    virtual void ValueChange(const TVariableChange& Change) = 0;

    // The value shown for Variable: 0 when its formatted text begins with "---", else its value.
    static double DisplayValue(TVariable* Variable);
    // The format of the value: a floating-point variable's display format ("%.02f" when that does
    // not format a number), "%.0f" for any other.
    static QString DisplayFormat(TVariable* Variable);
    // DisplayFormat applied to DisplayValue.
    static QString DisplayText(TVariable* Variable);

    int StdDescW() const { return FStdDescW; }
    int StdDescH() const { return FStdDescH; }
    int StdDescFontSize() const { return FStdDescFontSize; }
    int StdOAllowWidth() const { return FStdOAllowWidth; }

protected:
    // The common part of Resize; returns the description font size.
    int ResizeCommon(QWidget* Sender);

    QString FTemplateName;
    int FStdDescW = 0;
    int FStdDescH = 0;
    int FStdDescFontSize = 0;
    int FStdOAllowWidth = 0;
};

class TReadingsTypeLABEL : public TReadingsType {
public:
    using TReadingsType::TReadingsType;
    void DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) override;
    void Resize(QWidget* Sender) override;
    void UpdateColors(QWidget* Control, TVariable* Variable) override;
    void ValueChange(const TVariableChange& Change) override;
};

class TReadingsTypePROGRESS : public TReadingsType {
public:
    using TReadingsType::TReadingsType;
    void DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) override;
    void Init(QWidget* Control, const TVariableRec* ARec) override;
    void Resize(QWidget* Sender) override;
    void UpdateColors(QWidget* Control, TVariable* Variable) override;
    void ValueChange(const TVariableChange& Change) override;
};

class TReadingsTypeDISPLAY : public TReadingsType {
public:
    using TReadingsType::TReadingsType;
    void DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) override;
    void Resize(QWidget* Sender) override;
    void UpdateColors(QWidget* Control, TVariable* Variable) override;
    void ValueChange(const TVariableChange& Change) override;

private:
    int FStdDISPLAY_W = 0;
    int FStdDISPLAY_H = 0;
};

class TReadingsTypeINDICATOR : public TReadingsTypePROGRESS {
public:
    using TReadingsTypePROGRESS::TReadingsTypePROGRESS;
    void DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) override;
    void Init(QWidget* Control, const TVariableRec* ARec) override;
};

// A window's set-up of one layout menu item with its number.
using TInitLayoutMenuItemProc = std::function<void(QAction* Item, int Number)>;

class TCtlReadingsDisplay : public QWidget {
    Q_OBJECT
public:
    // The design height of a display frame; the description bar takes 16 of it.
    static constexpr int KOutlineHeight = 66;
    // The templates in the order of PnlTemplates.
    static const QStringList& TemplateNames();
    // The prototypes' count and the one of a template (nullptr when none).
    static int PrototypeCount();
    static TReadingsType* Prototype(const QString& Template);

    // ARecorder: the recorder whose AllVariables the displays index (the program's when nullptr).
    explicit TCtlReadingsDisplay(QWidget* AParent = nullptr, TDataRecorder* ARecorder = nullptr);
    ~TCtlReadingsDisplay() override;

    // --- set-up by the window, in this order
    QString FControlNamePrefix;
    // The controller's map from an OBD reading to the binding of its page's "Read from OBD" box.
    TOrvexController::TAllowsBindings* FAllowsBindings = nullptr;
    void PrepareDefaultDisplayConfig(const QString& SectionName, int DisplayCount,
                                     QAction* ActionResetSettings, const QStringList& StandardVars);
    QWidget* PrepareDisplayAndBinding(const QString& Template, int CtlNumber);
    // A window's place holder made ready: the display for its template and place (its tag counts
    // from 1) fills it, replacing what it held.
    void PlaceDisplay(TPlaceHolder* Target);
    void PrepareControls(TResizeHelper* AHelper);
    void InitLayoutCommands(const TInitLayoutMenuItemProc& InitLayoutRows,
                            const TInitLayoutMenuItemProc& InitLayoutCols);

    // --- configuration
    void ResetDisplayConfig();
    void ResetAllDisplaysAndBindings();
    void LoadDisplaysConfig(TMemIniFile& Ini);
    void SaveDisplaysConfig(TMemIniFile& Ini) const;
    void SaveConfigSection();
    const QString& ConfigSection() const { return FConfigSection; }
    const std::vector<TReadingsDisplayConfig>& DisplayConfig() const { return FDisplayConfig; }

    // --- displays
    void PrepareDisplay(QString Template, int CtlNumber);
    void PrepareDisplayInfo(int CtlNumber);
    void PrepareBinding(int CtlNumber, TVariable* AVariable);
    void DestroyBinding(int CtlNumber);
    void DestroyDisplay(int CtlNumber);
    void DestroyDisplays(bool CleanUpResizer);
    // A window's end: the displays go before their place holders, then Control itself.
    static void DestroyWithDisplays(TCtlReadingsDisplay* Control);
    int DisplayCount() const { return static_cast<int>(FValueLabels.size()); }
    const TReadingsDisplayInfo& Display(int CtlNumber) const {
        return FValueLabels.at(static_cast<std::size_t>(CtlNumber));
    }
    // Switches display CtlNumber to recorder index Index (nothing when the display does not exist).
    void SelectVariable(int CtlNumber, int Index);
    // Rebuilds display CtlNumber in Template, bound to its current variable, and saves the section.
    void SelectTemplate(int CtlNumber, const QString& Template);

    // --- recorder list
    int GetVariablesCount() const;
    TVariableRec* GetVariableRec(int Index) const;
    int GetIndexOfVariableRec(const QString& VarName) const;
    TVariableRec* GetVariableRec(const QString& VarName, int& Index) const;
    TVariable* GetUIVariable(int Index) const;
    TVariable* GetUIVariable(const QString& VarName) const;
    // EProgrammingError "Unable to find recorder variable for control number: %d" when fewer
    // than CtlNumber + 1 variables may be offered.
    int DefaultVariableIndex(int CtlNumber) const;
    QString ChildControlName(const QString& SourceName) const;

    // --- view
    void RetranslateUI();
    void UpdateCyclicValues();
    // Reading clears it.
    bool RefreshRequired();
    void SetRefreshRequired() { FRefreshRequired = true; }

    // --- menu
    QMenu* PopMnChannels() const { return FPopMnChannels; }
    // Opens the menu of display Tag - 1 at the description button's point (2, 0).
    void PopupDisplayMenu(int Tag);
    void PopMnChannelsPopup();
    void PopMnChannelsItemClick(QAction* Item);
    void TemplateSelectorItemClick(QAction* Item);

    // --- design controls (read by the look handlers)
    QWidget* DesignControl(const QString& Name) const;
    QWidget* PnlTemplates() const { return FPnlTemplates; }
    // The labels naming the looks in PnlTemplates, in panel order (caption; hint "." + name).
    std::vector<QLabel*> TemplateLabels() const;

    // What the channel menu offers with the connected hardware; the program's state when empty.
    std::function<TRecorderMenuContext()> FOnGetMenuContext;
    // Whether the OBD module is compatible; the program's OBD module when empty.
    std::function<bool()> FOnObdCompatible;
    // The OBD module's recorder categories; the program's OBD module when empty.
    std::function<QStringList()> FOnObdCategories;
    // Runs when the control is destroyed (the small window forgets it).
    std::function<void()> FOnDestroy;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TDataRecorder* Recorder() const;
    TRecorderMenuContext MenuContext() const;
    void BuildDesignForm();
    // Sets up the display's OBD box (H); AutoEnable after a menu choice.
    void SetupObdAllow(int CtlNumber, bool AutoEnable);
    void SetMarker(QWidget* Watched, int Index);

    TDataRecorder* FRecorder;
    QString FConfigSection;
    std::vector<TReadingsDisplayConfig> FDisplayConfig;
    QStringList FStandardVars;
    QAction* FActionResetSettings = nullptr;
    std::vector<TReadingsDisplayInfo> FValueLabels;
    bool FRefreshRequired = false;
    int FTemplateCtlNumber = 0;
    QPointer<TResizeHelper> FResizer;
    TInitLayoutMenuItemProc FOnInitLayoutColsItem;
    TInitLayoutMenuItemProc FOnInitLayoutRowsItem;
    QWidget* FPnlOutline = nullptr;
    QWidget* FPnlTemplates = nullptr;
    TImageList* FImLDescMarker = nullptr;
    QMenu* FPopMnChannels = nullptr;
};
