#pragma once
// The big readings window: 24 configurable readings displays in up to three columns of two rows
// (column 1 top 1-4, bottom 5-8; column 2 top 9-12, bottom 13-16; column 3 top 17-20, bottom
// 21-24), opened modally by the controller and freed after closing. The displays' variables and
// looks and the layout are kept in the INI section "BigReadings" ("LayoutCols" 3, "LayoutRows" 2
// by default). A layout choice saves the section, asks the controller to open the window again
// (ReopenRequested) and closes it; the new window applies the new layout. An active view while
// shown. Main thread only.

#include "App.Preferences.h"
#include "Lib.Interfaces.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <array>
#include <vector>

class QAction;
class QFrame;
class QMenuBar;
class TCtlReadingsDisplay;
class TDesignableListView;
class TDlgReadings;
class TPlaceHolder;
class TResizeHelper;

// The hidden main menu of both readings windows: "Close" on Esc, and the main window's short-cut
// actions of ActionList, so they work while the window is in front.
QMenuBar* MakeReadingsDialogMenu(QDialog* Dialog, QObject* ActionList);

// Section "BigReadings": the layout and the displays' keys.
class TConfigSectionBigReadings : public TConfigSection {
    Q_OBJECT
public:
    explicit TConfigSectionBigReadings(QObject* AOwner);
    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    int FLayoutCols = 3;
    int FLayoutRows = 2;
    // Load and Save act only while the window and its display control exist.
    QPointer<TDlgReadings> Window;
};

class TDlgReadings : public QDialog, public IBaseView {
    Q_OBJECT
public:
    static constexpr int KDisplayCount = 24;
    static constexpr int KClientWidth = 1016;
    static constexpr int KClientHeight = 529;
    static constexpr int KColumnWidth = 338;
    static constexpr int KColumnMargin = 1;
    static constexpr int KListWidth = 332;
    static constexpr int KListHeight = 264;
    static constexpr int KHolderHeight = 66;
    // The standard variable of each display, display 1 first.
    static const QStringList& StandardVars();
    // Set by a layout choice, cleared by every new window: the controller opens it again.
    static bool ReopenRequested;

    // ActionList lends the reset action and the hidden short-cut actions (may be nullptr).
    explicit TDlgReadings(QObject* ActionList, QWidget* AParent = nullptr);
    ~TDlgReadings() override;

    TCtlReadingsDisplay* CtlReadingsDisplay() const { return FCtlReadingsDisplay; }
    TConfigSectionBigReadings* Section() const { return FSectionBigReadings; }
    // The place holders in display order (Row1Col1, Row2Col1, Row1Col2, ...).
    const std::vector<TPlaceHolder*>& Displays() const { return FDisplay; }
    QFrame* Column(int Index) const { return FColumns.at(static_cast<std::size_t>(Index)); }
    TDesignableListView* ListView(int Row, int Col) const;
    void ResetSettings();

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
    QMenuBar* MnuDialog;
    TResizeHelper* ResizeHelperDlg;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // Columns and rows as the section says.
    void ApplyLayout(int Cols, int Rows);
    void InitLayoutCols(QAction* Item, int Number);
    void InitLayoutRows(QAction* Item, int Number);
    void LayoutClick(int* Field, int Number);

    TCtlReadingsDisplay* FCtlReadingsDisplay = nullptr;
    QPointer<TConfigSectionBigReadings> FSectionBigReadings;
    std::vector<TPlaceHolder*> FDisplay;
    std::array<QFrame*, 3> FColumns{};
    std::array<TDesignableListView*, 6> FListViews{};
    bool FClosed = false;
};
