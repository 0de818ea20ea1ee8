#pragma once
// The small readings window: five configurable readings displays in one column, a modeless
// window over the bottom corner of the main window on the readings side panel's side. Made once
// by the controller and kept; closing only hides it. The displays' choices are kept in the INI
// section "SmallReadings", saved whenever the window hides. An active view while shown.
//
// Linux: the window manager's frame lies outside the client area, so the client width is the
// place holders' width. SetDefaultPosition compares outer and client origins of both windows
// (frameGeometry against geometry); under native Wayland the compositor places windows and it
// does nothing. Main thread only.

#include "App.Preferences.h"
#include "Lib.Interfaces.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <vector>

class QFrame;
class QMenuBar;
class TCtlReadingsDisplay;
class TDlgReadingsSmall;
class TPlaceHolder;
class TResizeHelper;

// Section "SmallReadings": the displays' keys only.
class TConfigSectionSmallReadings : public TConfigSection {
    Q_OBJECT
public:
    explicit TConfigSectionSmallReadings(QObject* AOwner);
    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    QPointer<TDlgReadingsSmall> Window;
};

class TDlgReadingsSmall : public QDialog, public IBaseView {
    Q_OBJECT
public:
    static constexpr int KDisplayCount = 5;
    static constexpr int KHolderWidth = 222;
    static constexpr int KHolderHeight = 66;
    static const QStringList& StandardVars();
    // The window's outer top-left: over the bottom corner of the main window (outer rectangle
    // MainOuter, client origin MainClient), on the left when PanelLeft, for a window of outer
    // rectangle OwnOuter and client origin OwnClient; the frames' differences taken into account.
    static QPoint DefaultPosition(const QRect& MainOuter, const QPoint& MainClient, const QRect& OwnOuter,
                                  const QPoint& OwnClient, bool PanelLeft);

    // ActionList lends the reset action and the hidden short-cut actions (may be nullptr);
    // MainForm is the window the default position refers to (may be nullptr).
    TDlgReadingsSmall(QObject* ActionList, QWidget* MainForm, QWidget* AParent = nullptr);
    ~TDlgReadingsSmall() override;

    TCtlReadingsDisplay* CtlReadingsDisplay() const { return FCtlReadingsDisplay; }
    const std::vector<TPlaceHolder*>& Displays() const { return FDisplay; }
    void ResetSettings();
    void SetDefaultPosition();

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    QFrame* PnlDialog;
    QFrame* FwPnlReadings;
    QMenuBar* MnuDialog;
    TResizeHelper* ResizeHelperDlg;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormHide();

    TCtlReadingsDisplay* FCtlReadingsDisplay = nullptr;
    QPointer<TConfigSectionSmallReadings> FSectionSmallReadings;
    std::vector<TPlaceHolder*> FDisplay;
    QPointer<QWidget> FMainForm;
};
