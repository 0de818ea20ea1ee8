#pragma once
// The engine-driven pages: a page that holds controls only and gets its behaviour from the engine
// forms through the event engine. Each page's controls are made by one layout function (a
// TPageLayout) that the page and its engine's tab sheet both call, so names, classes and nesting
// agree by construction. The page wires itself at creation (TEventEngine::WireEvents) and hands
// its view operations to its wrapper, which calls every engine with this page as target page.
// Buttons that run an action of the application controller carry it from the page (LinkAction),
// never from the engine. Main thread only.
//
// The small builders below (Label, Glow, ...) make one named control each at its designed
// position, for the layout functions.

#include "Lib.BaseView.h"
#include "Lib.Rtl.h"

#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class TAdvCircularProgress;
class TAdvGlowButton;
class TAdvGroupBox;
class TAdvSmoothMultiStatusIndicator;
class TAdvSmoothStatusIndicator;
class TRWNotebook;
class TRWPage;
class TScrollHost;
class TUpDown;

// Builds a page's controls under Parent (the page's PnlPage, or the engine's tab-sheet panel).
using TPageLayout = std::function<void(QWidget* Parent)>;

// Light yellow (RGB 255, 255, 210): the pages a predefined settings set can lock.
constexpr TColor KPageColorPredefinable = 0xD2FFFF;

class TEngineDrivenPage : public TBaseView {
    Q_OBJECT
public:
    struct TPageKind {
        const char* Name;     // the page's name, e.g. "PageConfigBasic"
        const char* Caption;  // its window title
        TPageLayout Layout;
        // Extended and injectors: light yellow under every colour style and locked while a
        // predefined settings set is active; the others take the style's window colour.
        bool Predefinable = false;
        // Locked like the above while keeping the style's colour (the DI pages).
        bool LockedByPredefined = false;
        // Laid out taller than the page area: the page scrolls where the area is smaller.
        bool Scrolled = false;
    };

    TEngineDrivenPage(QObject* AOwner, bool AutoCreateView, const TPageKind& Kind);

    QWidget* PnlPage() const { return FPnlPage; }

    // --- IBaseView: forwarded to the engines through the wrapper, except the two these pages
    // do not have.
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    // Clicking Button runs the controller's action of that name (a warning beep when it is not
    // there, hidden or disabled).
    static void LinkAction(QAbstractButton* Button, const char* ActionName);
    static void LinkAction(TAdvGlowButton* Button, const char* ActionName);
    // The controller's action of that name, or nullptr (found in the view switcher's list).
    static QAction* ControllerAction(const char* ActionName);

private:
    IBaseView* Wrapper();
    void ApplyPageColor();
    TScrollHost* FScbPage = nullptr;
    QWidget* FPnlPage;
    bool FPredefinable;
};

// --- builders for the layout functions (geometry in the designed pixels)
namespace PageLayout {
QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W, int H = 20);
TAdvGlowButton* Glow(QWidget* Parent, const char* Name, int X, int Y, int W, int H = 24,
                     const QString& Caption = QString());
QCheckBox* Check(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W, int H = 20);
TAdvGroupBox* Group(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W, int H);
QFrame* Panel(QWidget* Parent, const char* Name, int X, int Y, int W, int H);
QWidget* Plain(QWidget* Parent, const char* Name, int X, int Y, int W, int H);
QAbstractButton* Button(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W,
                        int H = 24);
QToolButton* SpeedButton(QWidget* Parent, const char* Name, int X, int Y, int W = 24, int H = 24);
QLineEdit* Edit(QWidget* Parent, const char* Name, int X, int Y, int W, int H = 22, bool ReadOnly = false);
QSlider* Track(QWidget* Parent, const char* Name, int X, int Y, int W, int H = 24);
// A status indicator alone in its panel (PanelName at the given place, the indicator centred).
TAdvSmoothMultiStatusIndicator* MultiStatus(QWidget* Parent, const char* PanelName, const char* Name,
                                            TColor OnColor, int X, int Y, int Side = 20);
TAdvSmoothStatusIndicator* SimpleStatus(QWidget* Parent, const char* PanelName, const char* Name, int X,
                                        int Y, int Side = 20);
// A step pair: the button Button + "Less" ("-"), the track bar, the button Button + "More" ("+").
QSlider* StepRow(QWidget* Parent, const char* Button, const char* TrackBar, int X, int Y,
                 int TrackWidth = 200);
TRWNotebook* Notebook(QWidget* Parent, const char* Name, int X, int Y, int W, int H, int Pages);
// An up/down pair of arrows (its handlers step the variable themselves).
TUpDown* UpDown(QWidget* Parent, const char* Name, int X, int Y, int W = 17, int H = 22);
TAdvCircularProgress* CircularProgress(QWidget* Parent, const char* Name, int X, int Y, int Side = 24);
}  // namespace PageLayout
