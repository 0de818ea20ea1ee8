/*
 * Shows the controller's software warnings as a drop-down glow button with a count, and lists them
 * as tiles in a pop-up. The main tick calls UpdateCyclicValues, which counts the displayed
 * warnings, shows or hides the hosting container, blinks the button's picture and rebuilds the
 * tiles when the displayed set changes. Each tile's Tag is the warning's index in the warnings
 * list, which the fill and click handlers use to find the warning. While a tile's action runs,
 * FSemaphore stops the tick from touching the list.
 */
#include "Win.CtlWarningsPanel.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothTileList.h"
#include "App.Preferences.h"
#include "ControlAlign.h"
#include "ImageList.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.Images.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Rtl.h"
#include "Lib.Warnings.h"
#include "Lib.WarningsVcl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>

namespace {

// The tiles' width in the pop-up: room for a caption of two lines.
constexpr int TileListWidth = 240;

// Translates through Common's gettext when Common exists, and otherwise returns the text
// unchanged.
QString Tr(const QString& Text) {
    return Common ? Common->GnuGetText().GetText(Text) : Text;
}

}  // namespace

// Uses the given warnings first, then the controller's warnings, and throws when neither is
// available.
TCtlWarningsPanel::TCtlWarningsPanel(TWarnings* AWarnings, QWidget* Parent)
    : QWidget(Parent),
      FWarnings(AWarnings            ? AWarnings
                : OrvexControllerVcl ? OrvexControllerVcl->Warnings()
                                     : nullptr) {
    setObjectName(QStringLiteral("CtlWarningsPanel"));
    if (!FWarnings) {
        throw EProgrammingError(QStringLiteral("The warnings panel needs the controller's warnings"));
    }
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PnlControl"));
    FPanel->resize(220, 23);
    // Fills whichever container hosts it.
    SetAlign(FPanel, alClient);

    FAdvGwBWarnings = new TAdvGlowButton(FPanel);
    FAdvGwBWarnings->setObjectName(QStringLiteral("AdvGwBWarnings"));
    FAdvGwBWarnings->SetCaption(QStringLiteral("No warnings"));
    FAdvGwBWarnings->SetRounded(true);
    FAdvGwBWarnings->SetDropDownButton(true);
    FAdvGwBWarnings->setCursor(Qt::PointingHandCursor);
    TGlowButtonAppearance look = FAdvGwBWarnings->Appearance();
    const TGradientColors red{0x0000F0, 0x0000F0, 0x0000F0, 0x0000F0};
    const TGradientColors glow{0x00FFFF, 0x277FFF, 0x00FFFF, 0x277FFF};
    look.Normal = red;
    look.Hot = glow;
    look.Down = glow;
    look.Checked = glow;
    look.TextColor = clWhite;
    FAdvGwBWarnings->SetAppearance(look);
    SetAlign(FAdvGwBWarnings, alClient);
    FAdvGwBWarnings->OnClick = [this](TAdvGlowButton*) { AdvGwBWarningsClick(); };
    // Sets the idle picture; if Images is not there yet, only the index is recorded.
    ShowPicture(0);

    FAdvSmTileListWarnings = new TAdvSmoothTileList(this);
    FAdvSmTileListWarnings->setObjectName(QStringLiteral("AdvSmTileListWarnings"));
    FAdvSmTileListWarnings->hide();
    FAdvSmTileListWarnings->resize(TileListWidth, 0);
    FAdvSmTileListWarnings->SetTileMargin(5);
    // One look for every state but hover, which the warnings colour themselves.
    TAdvSmoothTileAppearance& tiles = FAdvSmTileListWarnings->TileAppearance();
    tiles.SmallViewFillSelected = tiles.SmallViewFill;
    tiles.LargeViewFill = tiles.SmallViewFill;
    tiles.SmallViewFontSelected = tiles.SmallViewFont;
    tiles.SmallViewFontHover = tiles.SmallViewFont;
    tiles.LargeViewFont = tiles.SmallViewFont;
    FAdvSmTileListWarnings->OnTileClick = [this](TAdvSmoothTileList*, int Index) { TileClick(Index); };
    // Tag is the warning's index, set by RebuildTiles; any tag outside the list leaves the fill as
    // the appearance gave it.
    FAdvSmTileListWarnings->OnTileFill = [this](TAdvSmoothTileList* List, int Index, TTileState State,
                                                TGDIPFill& Fill) {
        const int warning = List->Tile(Index).Tag;
        const auto& list = FWarnings->WarningList();
        if (warning < 0 || warning >= static_cast<int>(list.size())) {
            return;
        }
        const TSoftwareWarning& w = *list[static_cast<std::size_t>(warning)];
        switch (State) {
            case tsHovered:
                Fill.Color = w.FColorHover;
                Fill.ColorTo = w.FColorHoverTo;
                break;
            case tsNormal:
            case tsSelected:
            case tsMaximized:
                Fill.Color = w.FColor;
                Fill.ColorTo = w.FColorTo;
                break;
            // Disabled tiles keep the appearance's own fill.
            case tsDisabled:
                break;
        }
    };
    FAdvSmTileListWarnings->OnTileEnter = [](TAdvSmoothTileList* List, int) {
        List->setCursor(Qt::PointingHandCursor);
    };
    FAdvSmTileListWarnings->OnTileLeave = [](TAdvSmoothTileList* List, int) { List->unsetCursor(); };

    FAdvSmPopMnWarnings = new TAdvSmoothPopup(this);
    FAdvSmPopMnWarnings->setObjectName(QStringLiteral("AdvSmPopMnWarnings"));
    FAdvSmPopMnWarnings->SetStayOnTop(true);
    FAdvSmPopMnWarnings->SetHeaderCaption(QStringLiteral("Warnings"));
    FAdvSmPopMnWarnings->SetCloseButtonCaption(QStringLiteral("Close"));
    FAdvSmPopMnWarnings->SetControl(FAdvSmTileListWarnings);

    // Every slot starts as not displayed, so the first tick that finds any displayed warning
    // counts as a change and builds the tiles.
    FLocalWarnVisible.assign(FWarnings->WarningList().size(), false);
}

TCtlWarningsPanel::~TCtlWarningsPanel() {
    // A host took the content: it goes with the panel, whose handlers its button calls.
    if (FPanel && !isAncestorOf(FPanel)) {
        delete FPanel.data();
    }
}

// FImageIndex follows every call, even when no image list exists to supply the icon.
void TCtlWarningsPanel::ShowPicture(int Index) {
    FImageIndex = Index;
    if (Images) {
        FAdvGwBWarnings->SetPicture(Images->ImLWarnings()->Icon(Index));
    }
}

// Only hides the container, and only when a host has reparented the content; UpdateCyclicValues
// shows it again once the flag is cleared and warnings exist.
void TCtlWarningsPanel::SetForceHide(bool Value) {
    FForceHide = Value;
    if (Value && FPanel && FPanel->parentWidget() && FPanel->parentWidget() != this) {
        FPanel->parentWidget()->hide();
    }
}

void TCtlWarningsPanel::UpdateCyclicValues() {
    // Set by TileClick while a warning's action runs, so the list and the tiles stay unchanged
    // underneath it.
    if (FSemaphore) {
        return;
    }
    const auto& list = FWarnings->WarningList();
    int n = 0;
    bool changed = false;
    // Locked warnings count as none; what they displayed before stays the reference for later.
    if (!FWarnings->AreWarningsLocked()) {
        for (std::size_t j = 0; j < list.size(); ++j) {
            const bool display = list[j]->ShouldDisplay();
            changed = changed || display != FLocalWarnVisible[j];
            FLocalWarnVisible[j] = display;
            n += display ? 1 : 0;
        }
    }
    // The caption and enabled state change only while warnings are displayed; with none, the
    // button keeps what it had.
    if (n > 0) {
        FAdvGwBWarnings->setEnabled(true);
        FAdvGwBWarnings->SetCaption(Format(QStringLiteral("%s: %d"), {Tr(QStringLiteral("Warnings")), n}));
    }
    QWidget* container = FPanel ? FPanel->parentWidget() : nullptr;
    if (container && container != this) {
        const bool visible = n >= 1 && !FForceHide;
        // isHidden() equal to the wanted visibility means the container is in the wrong state, so
        // it is toggled only then.
        if (container->isHidden() == visible) {
            QWidget* host = container->parentWidget();
            // Repaints are suspended only if the host had them on, so a host that turned them off
            // itself keeps them off.
            const bool locked = host && host->updatesEnabled();
            if (locked) {
                host->setUpdatesEnabled(false);
            }
            container->setVisible(visible);
            if (locked) {
                host->setUpdatesEnabled(true);
            }
        }
    }
    const std::uint64_t now = TickCount64();
    // Every BlinkMs the picture alternates between index 1 and a rest picture. The rest picture is
    // 2 when the displayed warnings are only update offers. For example, n=2 with both update
    // warnings gives 2, while n=2 with only the software offer gives 0.
    if (now >= FNextBlinkTickCount) {
        FNextBlinkTickCount = now + BlinkMs;
        const bool shown = FShowPicture;
        FShowPicture = !FShowPicture;
        if (shown) {
            ShowPicture(1);
        } else {
            const bool software = FWarnings->FWarnSoftwareUpdateAvailable->ShouldDisplay();
            const bool firmware = FWarnings->FWarnFirmwareUpdateAvailable->ShouldDisplay();
            const bool updatesOnly = (n == 1 && (software || firmware)) || (n == 2 && software && firmware);
            ShowPicture(updatesOnly ? 2 : 0);
        }
        FAdvGwBWarnings->repaint();
    }
    // Rebuilding happens only when some warning's display state flipped; while locked, nothing
    // flips.
    if (changed) {
        RebuildTiles();
    }
}

// Adds one tile per displayed warning in list order, each tagged with its list index, and sizes
// the list to count rows of TileRowHeight.
void TCtlWarningsPanel::RebuildTiles() {
    const int before = FAdvSmTileListWarnings->Count();
    FAdvSmTileListWarnings->Clear();
    const auto& list = FWarnings->WarningList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->ShouldDisplay()) {
            FAdvSmTileListWarnings->AddTile(Tr(list[i]->FCaption), static_cast<int>(i));
        }
    }
    const int count = FAdvSmTileListWarnings->Count();
    FAdvSmTileListWarnings->resize(TileListWidth, TileRowHeight * count);
    FAdvSmTileListWarnings->SetRows(count);
    // An open list follows the warnings at once, and goes with the last of them.
    if (FAdvSmPopMnWarnings->IsOpen() && count != before) {
        // Without animation the close and reopen happen at once, so the pop-up jumps to its new
        // size instead of fading. With zero tiles it stays closed.
        FAdvSmPopMnWarnings->Animation = false;
        FAdvSmPopMnWarnings->ClosePopup();
        if (count > 0) {
            OpenPopup();
        }
        FAdvSmPopMnWarnings->Animation = true;
    }
}

void TCtlWarningsPanel::OpenPopup() {
    // The button loses its hot look: the mouse is over the pop-up from now on.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(FAdvGwBWarnings, &leave);
    FAdvGwBWarnings->setDown(false);
    // The pop-up opens toward the side away from the readings panel: top-right of the content when
    // that panel is on the left, top-left otherwise.
    const bool readingsLeft = Config && Config->Preferences()->ReadingsPanelLayout() == READPNL_LAYOUT_LEFT;
    FAdvSmPopMnWarnings->PopupAtControl(
        FPanel, readingsLeft ? TAdvSmoothPopup::pdTopRight : TAdvSmoothPopup::pdTopLeft);
}

// Tiles are rebuilt on every open, so the list matches the warnings even if no tick has run since
// they changed.
void TCtlWarningsPanel::AdvGwBWarningsClick() {
    FAdvGwBWarnings->SetDown(false);
    RebuildTiles();
    OpenPopup();
}

void TCtlWarningsPanel::TileClick(int Index) {
    // The Tag is looked up before anything else; a tile whose index is no longer in the list is
    // ignored.
    const int warning = FAdvSmTileListWarnings->Tile(Index).Tag;
    const auto& list = FWarnings->WarningList();
    if (warning < 0 || warning >= static_cast<int>(list.size())) {
        return;
    }
    FSemaphore = true;
    if (PlatformUtil && OrvexControllerVcl) {
        // Message boxes shown by the warning's action get the controller's main form as their
        // parent until the guard clears it.
        PlatformUtil->SetMessageWindow(OrvexControllerVcl->MainForm());
    }
    // Also when the handler throws: the boxes lose the parent and the updates go on.
    const auto done = qScopeGuard([this] {
        if (PlatformUtil) {
            PlatformUtil->SetMessageWindow(nullptr);
        }
        FAdvSmTileListWarnings->ClearSelection();
        FSemaphore = false;
    });
    // Execute returning true means the action is done, so the pop-up closes; otherwise it stays
    // open for further choices.
    if (list[static_cast<std::size_t>(warning)]->Execute()) {
        FAdvSmPopMnWarnings->ClosePopup();
    }
}
