#include "Win.DlgReadingsSmall.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "PlaceHolder.h"
#include "ResizeHelper.h"
#include "Win.CtlReadingsDisplay.h"
#include "Win.DlgReadings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenuBar>

// ------------------------------------------------------------------------------------------------
// TConfigSectionSmallReadings

TConfigSectionSmallReadings::TConfigSectionSmallReadings(QObject* AOwner)
    : TConfigSection(AOwner, QStringLiteral("SmallReadings")) {}

void TConfigSectionSmallReadings::Load(TMemIniFile& Ini) {
    if (Window && Window->CtlReadingsDisplay()) {
        Window->CtlReadingsDisplay()->LoadDisplaysConfig(Ini);
    }
}

void TConfigSectionSmallReadings::Save(TMemIniFile& Ini) {
    if (Window && Window->CtlReadingsDisplay()) {
        Window->CtlReadingsDisplay()->SaveDisplaysConfig(Ini);
    }
}

// ------------------------------------------------------------------------------------------------
// TDlgReadingsSmall

const QStringList& TDlgReadingsSmall::StandardVars() {
    static const QStringList names = {"RealAvgTb", "RealAvgTg", "RealPsys", "RealPcol", "RealTgas"};
    return names;
}

QPoint TDlgReadingsSmall::DefaultPosition(const QRect& MainOuter, const QPoint& MainClient,
                                          const QRect& OwnOuter, const QPoint& OwnClient, bool PanelLeft) {
    // The differences of the left and top frame widths.
    const int dx = (MainClient.x() - MainOuter.left()) - (OwnClient.x() - OwnOuter.left());
    const int dy = (MainClient.y() - MainOuter.top()) - (OwnClient.y() - OwnOuter.top());
    // Right and bottom as Delphi counts them: left + width, top + height.
    const int mainRight = MainOuter.left() + MainOuter.width();
    const int mainBottom = MainOuter.top() + MainOuter.height();
    const int left = PanelLeft ? MainOuter.left() + dx : mainRight - OwnOuter.width() - dx;
    const int top = mainBottom - OwnOuter.height() - dy;
    return QPoint(left, top);
}

TDlgReadingsSmall::TDlgReadingsSmall(QObject* ActionList, QWidget* MainForm, QWidget* AParent)
    : QDialog(AParent),
      PnlDialog(new QFrame(this)),
      FwPnlReadings(new QFrame(PnlDialog)),
      MnuDialog(MakeReadingsDialogMenu(this, ActionList)),
      ResizeHelperDlg(new TResizeHelper(this)),
      FMainForm(MainForm) {
    setObjectName(QStringLiteral("DlgReadingsSmall"));
    setWindowTitle(::Translate("Readings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    FCtlReadingsDisplay = new TCtlReadingsDisplay();
    FCtlReadingsDisplay->FControlNamePrefix = QStringLiteral("Small_");
    FCtlReadingsDisplay->FAllowsBindings = ::OrvexController ? ::OrvexController->FAllowsBindings : nullptr;
    FCtlReadingsDisplay->FOnDestroy = [this] { FCtlReadingsDisplay = nullptr; };
    QAction* reset =
        ActionList ? ActionList->findChild<QAction*>(QStringLiteral("ActReadingsSmallReset")) : nullptr;
    FCtlReadingsDisplay->PrepareDefaultDisplayConfig(QStringLiteral("SmallReadings"), KDisplayCount, reset,
                                                     StandardVars());
    if (::Config) {
        FSectionSmallReadings =
            qobject_cast<TConfigSectionSmallReadings*>(::Config->Section(QStringLiteral("SmallReadings")));
        if (!FSectionSmallReadings) {
            FSectionSmallReadings = new TConfigSectionSmallReadings(::Config);
        }
        FSectionSmallReadings->Window = this;
        ::Config->LoadIniFile({QStringLiteral("SmallReadings")});
    }

    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    SetAlign(PnlDialog, alClient);
    FwPnlReadings->setObjectName(QStringLiteral("FwPnlReadings"));
    FwPnlReadings->setGeometry(0, 0, KHolderWidth, KDisplayCount * KHolderHeight);
    for (int k = 1; k <= KDisplayCount; ++k) {
        auto* holder = new TPlaceHolder(FwPnlReadings);
        holder->setObjectName(QStringLiteral("PlHdrReading%1").arg(k));
        holder->setGeometry(0, (k - 1) * KHolderHeight, KHolderWidth, KHolderHeight);
        holder->Content()->SetTag(k);
        holder->OnInitComponent = [this](TPlaceHolder* Target) { FCtlReadingsDisplay->PlaceDisplay(Target); };
        holder->Content()->SetTemplate(QStringLiteral("LABEL"));
    }
    FormCreate();
}

TDlgReadingsSmall::~TDlgReadingsSmall() {
    if (::Binder) {
        ::Binder->UnbindControls(this);
    }
    TCtlReadingsDisplay::DestroyWithDisplays(FCtlReadingsDisplay);
}

void TDlgReadingsSmall::FormCreate() {
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    FDisplay.clear();
    for (QObject* child : FwPnlReadings->children()) {
        if (auto* holder = qobject_cast<TPlaceHolder*>(child)) {
            FDisplay.push_back(holder);
        }
    }
    if (static_cast<int>(FDisplay.size()) != KDisplayCount) {
        throw EProgrammingError(Format(QStringLiteral("Number of display controls is %d, but should be %d"),
                                       {static_cast<int>(FDisplay.size()), KDisplayCount}));
    }
    PrepareControls(ResizeHelperDlg);
    // The window manager's frame lies outside the client area: no frame width to take off.
    const int clientWidth = FDisplay.front()->width();
    resize(clientWidth, KDisplayCount * FDisplay.front()->height() + 5);
    FwPnlReadings->resize(clientWidth, FwPnlReadings->height());
    for (TPlaceHolder* holder : FDisplay) {
        holder->resize(clientWidth, holder->height());
    }
    ResizeHelperDlg->SetTarget(this);
    ResizeHelperDlg->SetAutoFormResize(true);
    SetDefaultPosition();
}

void TDlgReadingsSmall::SetDefaultPosition() {
    // Under Wayland the compositor places windows.
    if (!FMainForm || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    const bool left = ::Config && ::Config->Preferences()->ReadingsPanelLayout() == READPNL_LAYOUT_LEFT;
    move(DefaultPosition(FMainForm->frameGeometry(), FMainForm->geometry().topLeft(), frameGeometry(),
                         geometry().topLeft(), left));
}

void TDlgReadingsSmall::ResetSettings() {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->ResetAllDisplaysAndBindings();
    }
}

void TDlgReadingsSmall::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TDlgReadingsSmall::FormShow() {
    if (::ViewSwitcher) {
        ::ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    if (::Binder) {
        ::Binder->ForceBindingEvents(objectName());
    }
}

void TDlgReadingsSmall::hideEvent(QHideEvent* Event) {
    FormHide();
    QDialog::hideEvent(Event);
}

void TDlgReadingsSmall::FormHide() {
    if (::ViewSwitcher) {
        ::ViewSwitcher->UpdateActiveView(this, false);
    }
    if (::Config) {
        ::Config->SaveIniFile({QStringLiteral("SmallReadings")});
    }
}

// --- IBaseView

void TDlgReadingsSmall::PrepareControls(TResizeHelper* AHelper) {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->PrepareControls(AHelper);
    }
}

void TDlgReadingsSmall::UpdateControlColors() {
    if (!::Styles || ::Styles->CustomDialogColor() == clNone) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(::Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
    PnlDialog->setAutoFillBackground(true);
}

void TDlgReadingsSmall::RetranslateUI() {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->RetranslateUI();
    }
}

void TDlgReadingsSmall::UpdateCyclicValues() {
    if (FCtlReadingsDisplay) {
        FCtlReadingsDisplay->UpdateCyclicValues();
    }
}
