#pragma once
// TCtlEmulPanel: what the four emulation type panels (ECW, EZP, EPP, EOC) share. A panel shows one
// emulation of an output: the large type caption while the emulation is a preset (or not active),
// the options while it is the manual type the edition offers (or always in debug mode), editing
// only while manual, "Copy to manual" and the type track bar for the developers, and the type
// button that drops down the controller's type menu. All state lives in the emulation module's UI
// state; the panel only binds it. Created by an output page, never shown as a window: its
// PnlEmulation moves into the page. Main thread only.

#include "Lib.Binder.h"
#include "Lib.ControlRtti.h"
#include "Modules.Types.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QSlider;
class TAdvGlowButton;
class TBoolByteVariable;
class TByteVariable;
class TModuleEmul;
class TUIStateEmul;
class TVariablesHolder;
template <class T>
class TCustomParam;

class TCtlEmulPanel : public QWidget {
public:
    // What tells one panel from another.
    struct TSpec {
        QString Tag;  // "Ecw", "Ezp", "Epp", "Eoc"
        TEmulOutputNumber Output = eot1;
        int ManualType = 2;
        TByteVariable* TypeVariable = nullptr;
        TVariablesHolder* Selected = nullptr;
        TVariablesHolder* Manual = nullptr;
        TBoolByteVariable* Differs = nullptr;
        TBoolByteVariable* IsManual = nullptr;
        TCustomParam<std::uint8_t>* CustomTypes = nullptr;
        std::function<bool()> IsActive;
        std::function<QString(bool MainName, bool LineBreak)> FormatType;
        std::function<TColor()> CaptionColor;
        std::function<void(int Type)> SelectType;
        QString TypeMenu;                // the menus module's popup of the type button
        QString TrackBarName;            // "AdvTrBEcwType", ...
        QString OptionsName;             // the group step 1 shows or hides
        QString LargeCaption;            // "LblActualEcwCaption", ...
        QString TypeNameLabel;           // "LblEcwTypeName", ...
        const char* MainName = "";       // "ECW - high pressure emulation"
        const char* OverwriteText = "";  // "All values of ... will be overwritten."
        bool AnnounceOptions = false;    // ECW, EZP: the copy switches output 1's independent options on
    };

    static constexpr int KWidth = 736;
    static constexpr int KHeight = 300;

    TCtlEmulPanel(QWidget* AOwner, const QString& Name, TSpec ASpec);
    ~TCtlEmulPanel() override;

    QWidget* PnlEmulation() const { return FPnlEmulation; }
    template <class T = QWidget>
    T* Control(const QString& Name) const {
        return qobject_cast<T*>(FControls.value(Name));
    }
    virtual void RetranslateUI() {}
    virtual void UpdateCyclicValues() {}
    // "Copy to manual": the question, then the selected values into the manual group and the
    // manual type selected.
    void MakeCustomizedClick();
    // The caption, options and overlays by the type (step 1 of the pattern).
    virtual void UpdatePanel();

protected:
    static TModuleEmul* Module();
    static TUIStateEmul* UIState();
    static bool Debug();

    template <class T>
    T* Add(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height) {
        auto* control = new T(Parent);
        control->setObjectName(Name);
        control->setGeometry(Left, Top, Width, Height);
        FControls.insert(Name, control);
        return control;
    }
    QLabel* AddLabel(QWidget* Parent, const QString& Name, const QString& Text, int Left, int Top, int Width);
    // A read-only edit of Variable with up/down arrows stepping it within the bounds Bounds gives
    // (min, max) and, with a reset name, a button putting the default back.
    using TBounds = std::function<std::pair<double, double>()>;
    QLineEdit* AddStepper(QWidget* Parent, const QString& Edit, const QString& UpDown, TVariable* Variable,
                          int Left, int Top, TBounds Bounds, double Delta, double DeltaBig, double SuperDelta,
                          const QString& Reset = QString());
    // Enables Groups only while the manual flag is set; disabled they show the manual-only hint.
    void BindManualOnly(std::vector<QWidget*> Groups);
    // The "Renault group" box of the ECW and EZP panels with its LOW / HIGH modulation buttons.
    void AddRenaultGroup(QWidget* Parent, int Left, int Top, TBoolByteVariable* RenaultGroup);
    // Extra steps of step 1 in the subclasses.
    virtual void PanelUpdated(bool OptionsVisible) { Q_UNUSED(OptionsVisible); }
    // Extra steps of "Copy to manual" after the type was selected.
    virtual void AfterCopyToManual() {}

    TSpec FSpec;
    QWidget* FPnlEmulation = nullptr;
    QWidget* FPnlOptions = nullptr;
    QLabel* FLblLargeCaption = nullptr;
    QLabel* FLblTypeName = nullptr;
    QLabel* FLblTypeCaption = nullptr;
    TAdvGlowButton* FTypeButton = nullptr;
    QWidget* FPnlMakeCustomized = nullptr;
    QSlider* FTrackBar = nullptr;
    QHash<QString, QWidget*> FControls;
};
