#pragma once
// The "In/Out Control" page: one row per terminal of the controller's emulator (in/out 1 and 2,
// inputs 3 to 5, 12 V outputs 1 and 2): what it is used for, its live voltage, the input's signal
// type and filter, the inverted-signal mark and, for the 12 V outputs, the function and its
// thresholds. Nearly everything is bound once at creation through the emulation view helper; the
// emulation module decides which notebook page a row shows. Clicking an emulation panel opens that
// output's page. Main thread only.

#include "Lib.BaseView.h"

#include <QHash>

class TRWNotebook;

class TPageEmulControl : public TBaseView {
    Q_OBJECT
public:
    explicit TPageEmulControl(QObject* AOwner = nullptr, bool AutoCreateView = true);

    // The page's controls by their names (the rows' components).
    template <class T>
    T* Control(const QString& Name) const {
        return qobject_cast<T*>(FControls.value(Name));
    }

    // Steps the 12 V output's (1 or 2) high-load correction by 1, by 5 with Shift, within -80 .. 80.
    void UpdEmul12VOutLoadCorrClick(int Output, bool Up, Qt::KeyboardModifiers Modifiers);

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

private:
    void CreateControls();
    void FormCreate();
    void BindDebugHints();
    void UpdateInOutCaptions();
    bool HasAnalogOutputs() const;
    template <class T>
    T* Add(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height);
    QWidget* AddDisplay(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height);
    QWidget* Label(QWidget* Parent, const QString& Name, const QString& Text, int Left, int Top, int Width);
    TRWNotebook* AddNotebook(QWidget* Row, const QString& Name, const QStringList& Panels,
                             const QString& TypeButton);
    void AddInputColumns(QWidget* Row, int Input, bool Output);
    void Add12VOutColumns(QWidget* Row, int Output);

    QWidget* PnlPage;
    QHash<QString, QWidget*> FControls;
};
