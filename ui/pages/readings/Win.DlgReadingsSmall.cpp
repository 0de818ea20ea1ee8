/*
 * Builds the small readings window: five place holders stacked in one panel, each placing its
 * display when its template is set. The window is then sized to the holders' width and five rows,
 * the panel is realigned so the resize helper records its laid-out sizes, and the window is moved
 * over a bottom corner of the main window. DefaultPosition is a pure function of both windows'
 * outer and client rectangles. Showing, hiding and saving the section are handled by the shared
 * readings base.
 */
#include "Win.DlgReadingsSmall.h"

#include "ControlAlign.h"
#include "Lib.Types.h"
#include "PlaceHolder.h"
#include "ResizeHelper.h"
#include "Win.CtlReadingsDisplay.h"

#include <QFrame>
#include <QGuiApplication>

// ------------------------------------------------------------------------------------------------
// TConfigSectionSmallReadings

TConfigSectionSmallReadings::TConfigSectionSmallReadings(QObject* AOwner)
    : TConfigSectionReadings(AOwner, QStringLiteral("SmallReadings")) {}

// ------------------------------------------------------------------------------------------------
// TDlgReadingsSmall

const QStringList& TDlgReadingsSmall::StandardVars() {
    // The displays take these five variables in this order.
    static const QStringList names = {"RealAvgTb", "RealAvgTg", "RealPsys", "RealPcol", "RealTgas"};
    return names;
}

QPoint TDlgReadingsSmall::DefaultPosition(const QRect& MainOuter, const QPoint& MainClient,
                                          const QRect& OwnOuter, const QPoint& OwnClient, bool PanelLeft) {
    // The differences of the left and top frame widths.
    const int dx = (MainClient.x() - MainOuter.left()) - (OwnClient.x() - OwnOuter.left());
    // Example: the main window's outer rectangle is at (100, 50), 800 by 600, with its client
    // origin at (108, 80). This window is 240 by 400, with a client offset of (4, 20). Then dx = 8
    // - 4 = 4 and dy = 30 - 20 = 10.
    const int dy = (MainClient.y() - MainOuter.top()) - (OwnClient.y() - OwnOuter.top());
    // Right and bottom as Delphi counts them: left + width, top + height.
    const int mainRight = MainOuter.left() + MainOuter.width();
    const int mainBottom = MainOuter.top() + MainOuter.height();
    // With those numbers, the window goes to 100 + 4 = 104 on the left side, or 900 - 240 - 4 =
    // 656 on the right side.
    const int left = PanelLeft ? MainOuter.left() + dx : mainRight - OwnOuter.width() - dx;
    // The top is 650 - 400 - 10 = 240.
    const int top = mainBottom - OwnOuter.height() - dy;
    return QPoint(left, top);
}

TDlgReadingsSmall::TDlgReadingsSmall(QObject* ActionList, QWidget* MainForm, QWidget* AParent)
    : TDlgReadingsBase(ActionList, QStringLiteral("Small_"), QStringLiteral("SmallReadings"), KDisplayCount,
                       "ActReadingsSmallReset", StandardVars(), AParent),
      FwPnlReadings(new QFrame(PnlDialog)),
      FMainForm(MainForm) {
    setObjectName(QStringLiteral("DlgReadingsSmall"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    FSectionSmallReadings = LoadSection<TConfigSectionSmallReadings>();

    SetAlign(PnlDialog, alClient);
    FwPnlReadings->setObjectName(QStringLiteral("FwPnlReadings"));
    FwPnlReadings->setGeometry(0, 0, KHolderWidth, KDisplayCount * KHolderHeight);
    for (int k = 1; k <= KDisplayCount; ++k) {
        auto* holder = new TPlaceHolder(FwPnlReadings);
        holder->setObjectName(QStringLiteral("PlHdrReading%1").arg(k));
        holder->setGeometry(0, (k - 1) * KHolderHeight, KHolderWidth, KHolderHeight);
        // Tags 1 to 5 follow the holders' top-to-bottom order.
        holder->Content()->SetTag(k);
        holder->OnInitComponent = [this](TPlaceHolder* Target) { FCtlReadingsDisplay->PlaceDisplay(Target); };
        holder->Content()->SetTemplate(QStringLiteral("LABEL"));
    }
    FormCreate();
}

void TDlgReadingsSmall::FormCreate() {
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    CollectDisplays({FwPnlReadings});
    PrepareControls(ResizeHelperDlg);
    // The window manager's frame lies outside the client area: no frame width to take off.
    const int clientWidth = FDisplay.front()->width();
    // With 66-pixel holders, the height is 5 * 66 + 5 = 335.
    resize(clientWidth, KDisplayCount * FDisplay.front()->height() + 5);
    FwPnlReadings->resize(clientWidth, FwPnlReadings->height());
    for (TPlaceHolder* holder : FDisplay) {
        holder->resize(clientWidth, holder->height());
    }
    // A hidden window lays its aligned panels out only when shown: the helper is to record them
    // at the width they take, not at the displays' designed one.
    Realign(FwPnlReadings);
    for (QWidget* w : FwPnlReadings->findChildren<QWidget*>()) {
        Realign(w);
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
    // A missing configuration, or any other readings panel layout, puts the window on the right.
    const bool left = ::Config && ::Config->Preferences()->ReadingsPanelLayout() == READPNL_LAYOUT_LEFT;
    move(DefaultPosition(FMainForm->frameGeometry(), FMainForm->geometry().topLeft(), frameGeometry(),
                         geometry().topLeft(), left));
}
