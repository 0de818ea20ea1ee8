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
class TPlaceHolder;
class TResizeHelper;

// The hidden main menu of both readings windows: "Close" on Esc, and the main window's short-cut
// actions of ActionList, so they work while the window is in front.
QMenuBar* MakeReadingsDialogMenu(QDialog* Dialog, QObject* ActionList);

class TDlgReadingsBase;

// The section of a readings window: the displays' keys. Load and Save act only while the window
// and its display control exist.
class TConfigSectionReadings : public TConfigSection {
    Q_OBJECT
public:
    TConfigSectionReadings(QObject* AOwner, const QString& ASectionName);
    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    QPointer<TDlgReadingsBase> Window;
};

// Section "BigReadings": the layout besides the displays' keys.
class TConfigSectionBigReadings : public TConfigSectionReadings {
    Q_OBJECT
public:
    explicit TConfigSectionBigReadings(QObject* AOwner);
    void Load(TMemIniFile& Ini) override;
    void Save(TMemIniFile& Ini) override;

    int FLayoutCols = 3;
    int FLayoutRows = 2;
};

// What both readings windows share: the display control with its section, the hidden menu, the
// resize helper, the place holders, and the view's life (active while shown; the section saved
// whenever the window hides, which every way of closing does first).
class TDlgReadingsBase : public QDialog, public IBaseView {
    Q_OBJECT
public:
    ~TDlgReadingsBase() override;

    TCtlReadingsDisplay* CtlReadingsDisplay() const { return FCtlReadingsDisplay; }
    // The place holders in display order.
    const std::vector<TPlaceHolder*>& Displays() const { return FDisplay; }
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
    // Makes the display control (names prefixed with NamePrefix, the controller's OBD map) with the
    // default configuration of SectionName for DisplayCount displays; ResetAction names the reset
    // action of ActionList offered in the displays' menus.
    TDlgReadingsBase(QObject* ActionList, const QString& NamePrefix, const QString& SectionName,
                     int DisplayCount, const char* ResetAction, const QStringList& StandardVars,
                     QWidget* AParent);
    // The registered section of the display control's name (made when there is none), attached to
    // this window and loaded from the INI file; nullptr without a configuration.
    template <class TSection>
    TSection* LoadSection();
    // The place holders below Parents, in their order, as Displays; EProgrammingError "Number of
    // display controls is %d, but should be %d" when there are not DisplayCount of them.
    void CollectDisplays(const std::vector<QWidget*>& Parents);
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

    TCtlReadingsDisplay* FCtlReadingsDisplay = nullptr;
    std::vector<TPlaceHolder*> FDisplay;

private:
    void FormShow();
    void FormHide();

    QString FSectionName;
    int FDisplayCount;
    bool FHidden = true;
};

template <class TSection>
TSection* TDlgReadingsBase::LoadSection() {
    if (!::Config) {
        return nullptr;
    }
    auto* section = qobject_cast<TSection*>(::Config->Section(FSectionName));
    if (!section) {
        section = new TSection(::Config);
    }
    section->Window = this;
    ::Config->LoadIniFile({FSectionName});
    return section;
}

class TDlgReadings : public TDlgReadingsBase {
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

    TConfigSectionBigReadings* Section() const { return FSectionBigReadings; }
    QFrame* Column(int Index) const { return FColumns.at(static_cast<std::size_t>(Index)); }
    TDesignableListView* ListView(int Row, int Col) const;

private:
    void FormCreate();
    // Columns and rows as the section says.
    void ApplyLayout(int Cols, int Rows);
    void InitLayoutCols(QAction* Item, int Number);
    void InitLayoutRows(QAction* Item, int Number);
    void LayoutClick(int* Field, int Number);

    QPointer<TConfigSectionBigReadings> FSectionBigReadings;
    std::array<QFrame*, 3> FColumns{};
    std::array<TDesignableListView*, 6> FListViews{};
};
