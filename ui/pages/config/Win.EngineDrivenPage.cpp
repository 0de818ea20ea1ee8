/*
 * Builds an engine-driven page: a view whose panel PnlPage, placed inside a scroll host when the
 * kind scrolls, gets its controls from the kind's layout function, and whose behaviour comes from
 * the engines that the event engine wires onto it during construction. Every view operation except
 * the page colour goes to the wrapper that the event engine keeps for this page, and does nothing
 * when there is no event engine or wrapper. Buttons look up their controller action by name each
 * time they are clicked. The PageLayout builders each create one widget, give it its object name
 * and designed geometry, and return it for further setup.
 */
#include "Win.EngineDrivenPage.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.EventEngine.h"
#include "Lib.OrvexManager.h"
#include "Modules.DI.Module.h"
#include "RwNotebook.h"
#include "ScrollHost.h"
#include "UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr TColor KMedGray = 0xA4A0A0;  // clMedGray: an indicator's state 0

}  // namespace

// The members are initialised in declaration order, FScbPage before FPnlPage, so the panel's
// parent is the scroll host's contents when the kind scrolls and the bare view panel otherwise.
TEngineDrivenPage::TEngineDrivenPage(QObject* AOwner, bool AutoCreateView, const TPageKind& Kind)
    : TBaseView(AOwner, AutoCreateView),
      FScbPage(Kind.Scrolled ? new TScrollHost(PnlView(), QStringLiteral("ScbPage")) : nullptr),
      FPnlPage(new QWidget(FScbPage ? FScbPage->Contents() : PnlView())),
      FPredefinable(Kind.Predefinable) {
    if (FScbPage) {
        SetAlign(FScbPage, alClient);
    }
    setObjectName(QLatin1String(Kind.Name));
    setWindowTitle(QLatin1String(Kind.Caption));
    FPnlPage->setObjectName(QStringLiteral("PnlPage"));
    SetAlign(FPnlPage, alClient);
    // The configuration pages' smaller font: two columns of settings fit the page area.
    QFont font = FPnlPage->font();
    font.setPointSize(8);
    FPnlPage->setFont(font);
    // The layout runs before WireEvents below, because wiring attaches the engines' handlers and
    // bindings to the controls it finds by name among the children this call makes.
    if (Kind.Layout) {
        Kind.Layout(FPnlPage);
    }
    // A page first shown as its category's page, without a view change, has its colour too.
    ApplyPageColor();
    // FormCreate: the engines' handlers and bindings onto the same-named controls.
    if (EventEngine) {
        EventEngine->WireEvents(this);
    }
    // Only pages that a predefined settings set can lock get this binding, and only when a DI
    // module exists. From then on the whole panel goes through DisableOnPredefinedSettings
    // whenever the module's predefined-settings variable changes.
    if ((FPredefinable || Kind.LockedByPredefined) && Binder && BindingUtils && OrvexManager) {
        if (auto* di = OrvexManager->FindModule<TModuleDI>()) {
            Binder->BindReadOnly(di->UIState()->FPredefinedSettings, FPnlPage,
                                 BindingUtils->Handler(&TBindingUtils::DisableOnPredefinedSettings));
        }
    }
}

// Finds the action by object name among the children of the view switcher's action list. Returns
// nullptr when the switcher is not a TViewSwitcher, has no list, or holds no action of that name.
QAction* TEngineDrivenPage::ControllerAction(const char* ActionName) {
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    QObject* list = switcher ? switcher->ActionList() : nullptr;
    return list ? list->findChild<QAction*>(QLatin1String(ActionName)) : nullptr;
}

// The wrapper is fetched on every call rather than stored, so each forwarder uses whatever wrapper
// the event engine holds at that moment. It is nullptr when there is no event engine.
IBaseView* TEngineDrivenPage::Wrapper() {
    return EventEngine ? EventEngine->Wrapper(this) : nullptr;
}

void TEngineDrivenPage::InitDependencies() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->InitDependencies();
    }
}

void TEngineDrivenPage::CleanDependencies() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->CleanDependencies();
    }
}

// The scroll host, when the page has one, is prepared before the wrapper's engines get the helper.
void TEngineDrivenPage::PrepareControls(TResizeHelper* AHelper) {
    if (FScbPage) {
        FScbPage->PrepareControls(AHelper);
    }
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->PrepareControls(AHelper);
    }
}

// The predefinable colour takes precedence over every style; without a style object the plain
// window colour is used.
void TEngineDrivenPage::ApplyPageColor() {
    SetPanelColor(FPnlPage, FPredefinable ? KPageColorPredefinable
                            : Styles      ? Styles->CustomWindowColor()
                                          : clWindow);
}

// The page's own colour is set first, then each engine colours its controls through the wrapper.
void TEngineDrivenPage::UpdateControlColors() {
    ApplyPageColor();
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateControlColors();
    }
}

void TEngineDrivenPage::UpdateControlSize(QWidget* AControl) {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateControlSize(AControl);
    }
}

void TEngineDrivenPage::RetranslateUI() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->RetranslateUI();
    }
}

void TEngineDrivenPage::UpdateCyclicValues() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateCyclicValues();
    }
}

void TEngineDrivenPage::UpdateGUIToHardware() {
    if (IBaseView* wrapper = Wrapper()) {
        wrapper->UpdateGUIToHardware();
    }
}

// The action is resolved on each click, not when the link is made, so an action the controller
// creates later is still found. ActionName is captured as a raw pointer and must stay valid for
// the button's lifetime.
void TEngineDrivenPage::LinkAction(QAbstractButton* Button, const char* ActionName) {
    QObject::connect(Button, &QAbstractButton::clicked, Button, [Button, ActionName] {
        TCommonUi::ExecuteActionOrBeep(ControllerAction(ActionName), Button);
    });
}

// Works like the overload above for a glow button, whose single OnClick slot this assignment
// overwrites.
void TEngineDrivenPage::LinkAction(TAdvGlowButton* Button, const char* ActionName) {
    Button->OnClick = [ActionName](TAdvGlowButton* Sender) {
        TCommonUi::ExecuteActionOrBeep(ControllerAction(ActionName), Sender);
    };
}

// --- builders

namespace PageLayout {

namespace {

// Sets the name and designed geometry and returns the same widget, so each builder can finish its
// setup in one expression.
template <class W>
W* Named(W* Widget, const char* Name, int X, int Y, int W_, int H) {
    Widget->setObjectName(QLatin1String(Name));
    Widget->setGeometry(X, Y, W_, H);
    return Widget;
}

}  // namespace

QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W, int H) {
    auto* label = Named(new QLabel(Caption, Parent), Name, X, Y, W, H);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

TAdvGlowButton* Glow(QWidget* Parent, const char* Name, int X, int Y, int W, int H, const QString& Caption) {
    auto* button = Named(new TAdvGlowButton(Parent), Name, X, Y, W, H);
    button->SetCaption(Caption);
    return button;
}

QCheckBox* Check(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W, int H) {
    return Named(new QCheckBox(Caption, Parent), Name, X, Y, W, H);
}

TAdvGroupBox* Group(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W, int H) {
    auto* box = Named(new TAdvGroupBox(Parent), Name, X, Y, W, H);
    box->setTitle(Caption);
    return box;
}

QFrame* Panel(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
    return Named(new QFrame(Parent), Name, X, Y, W, H);
}

QWidget* Plain(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
    return Named(new QWidget(Parent), Name, X, Y, W, H);
}

QAbstractButton* Button(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y, int W,
                        int H) {
    return Named(new QPushButton(Caption, Parent), Name, X, Y, W, H);
}

QToolButton* SpeedButton(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
    auto* button = Named(new QToolButton(Parent), Name, X, Y, W, H);
    button->setText(QStringLiteral("..."));
    button->setCheckable(true);
    return button;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, int X, int Y, int W, int H, bool ReadOnly) {
    auto* edit = Named(new QLineEdit(Parent), Name, X, Y, W, H);
    edit->setReadOnly(ReadOnly);
    return edit;
}

QSlider* Track(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
    return Named(new QSlider(Qt::Horizontal, Parent), Name, X, Y, W, H);
}

// The panel is Side by Side at X, Y, and the indicator fills it from 0, 0. Status 0 is medium grey
// and status 1 is OnColor, and the indicator starts at 0.
TAdvSmoothMultiStatusIndicator* MultiStatus(QWidget* Parent, const char* PanelName, const char* Name,
                                            TColor OnColor, int X, int Y, int Side) {
    QFrame* panel = Panel(Parent, PanelName, X, Y, Side, Side);
    auto* indicator = Named(new TAdvSmoothMultiStatusIndicator(panel), Name, 0, 0, Side, Side);
    indicator->SetStatuses({KMedGray, OnColor});
    indicator->SetStatus(0);
    return indicator;
}

// Starts grey with the caption "0".
TAdvSmoothStatusIndicator* SimpleStatus(QWidget* Parent, const char* PanelName, const char* Name, int X,
                                        int Y, int Side) {
    QFrame* panel = Panel(Parent, PanelName, X, Y, Side, Side);
    auto* indicator = Named(new TAdvSmoothStatusIndicator(panel), Name, 0, 0, Side, Side);
    indicator->SetCaption(QStringLiteral("0"));
    indicator->SetFillColor(KMedGray);
    return indicator;
}

// Example: Button "BtnX", X 10, TrackWidth 200 gives BtnXLess at 10, the track from 38 to 238, and
// BtnXMore at 242, all 24 high at Y.
QSlider* StepRow(QWidget* Parent, const char* Button, const char* TrackBar, int X, int Y, int TrackWidth) {
    const QByteArray less = QByteArray(Button) + "Less";
    const QByteArray more = QByteArray(Button) + "More";
    PageLayout::Button(Parent, less.constData(), QStringLiteral("-"), X, Y, 24, 24);
    QSlider* track = Track(Parent, TrackBar, X + 28, Y, TrackWidth, 24);
    PageLayout::Button(Parent, more.constData(), QStringLiteral("+"), X + 32 + TrackWidth, Y, 24, 24);
    return track;
}

// Pages are captioned "0" to Pages - 1 and the first one is shown. With Pages 0 the notebook stays
// empty, but SetPageIndex(0) is still called.
TRWNotebook* Notebook(QWidget* Parent, const char* Name, int X, int Y, int W, int H, int Pages) {
    auto* notebook = Named(new TRWNotebook(Parent), Name, X, Y, W, H);
    for (int i = 0; i < Pages; ++i) {
        notebook->AppendPage(QString::number(i));
    }
    notebook->SetPageIndex(0);
    return notebook;
}

TUpDown* UpDown(QWidget* Parent, const char* Name, int X, int Y, int W, int H) {
    return Named(new TUpDown(Parent), Name, X, Y, W, H);
}

// Starts hidden.
TAdvCircularProgress* CircularProgress(QWidget* Parent, const char* Name, int X, int Y, int Side) {
    auto* progress = Named(new TAdvCircularProgress(Parent), Name, X, Y, Side, Side);
    progress->hide();
    return progress;
}

}  // namespace PageLayout
