#pragma once
// "Select settings": lists the predefined settings files that come with the program (the scrambled
// "spc" files of the folder "Predef" beside it), one row per car, and loads the chosen one into a
// connected direct-injection controller. Reading, checking and loading the files are the settings
// files' (TSettingsFile); this dialog only lists and chooses. A file that cannot be read or fails a
// check is left out silently. Main thread only.

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QMenuBar;
class QPushButton;
class TAdvStringGrid;
class TOrvexManager;
class TSettingsFile;

// One listed file (engine capacity in cm³, power in kW).
class TPredefFile {
public:
    QString Path;
    int Code = 0;
    QString Manu, Model, Reducer, Ezp;
    int Year = 0;
    int Capacity = 0;
    int Power = 0;
};

class TDlgPredefinedSettings : public QDialog {
    Q_OBJECT
public:
    // Files and Manager are used for the dialog's lifetime; ActionList (may be nullptr) lends the
    // hidden short-cut actions of the main window.
    TDlgPredefinedSettings(TSettingsFile* Files, TOrvexManager* Manager, const QString& PredefinedDir,
                           QObject* ActionList, QWidget* Parent = nullptr);
    ~TDlgPredefinedSettings() override;

    // The car information cut at " ;" into manufacturer, model, reducer and EZP ("\n" is a line
    // break); a part without its separator takes the rest.
    static void SplitCarInfo(const QString& CarInfo, TPredefFile& File);
    // "110 (150)": kW and horsepower.
    static QString FormatPower(int Power);

    void FormShow();
    // Lists the files again (Algorithms A).
    void FillList();
    void BtBLoadSelectedClick();
    void BtBLoadCustomClick();
    // Sorts the rows by a column: descending on the first click, then the other way on each click.
    void SortByColumn(int ACol);

    const std::vector<std::unique_ptr<TPredefFile>>& Files() const { return FFiles; }

    QFrame* PnlDialog;
    TAdvStringGrid* StGFileInfo;
    QPushButton* BtBLoadSelected;
    QPushButton* BtBLoadCustom;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    // The load through the settings files (Algorithms B); Silent loads FileName without asking.
    void LoadSettings(const QString& FileName, bool Silent);
    void FillGrid();
    void SizeColumns();

    TSettingsFile* FSettingsFile;
    TOrvexManager* FManager;
    QString FPredefinedDir;
    std::vector<std::unique_ptr<TPredefFile>> FFiles;
    int FSortColumn = -1;
    bool FSortDescending = true;
};
