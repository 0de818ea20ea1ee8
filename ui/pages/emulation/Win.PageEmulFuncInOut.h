#pragma once
// TPageEmulFuncInOut: what the two emulation output pages share: the header with the emulation type
// menu (the controller decides, and a refusal shows the old type again) and the options button,
// the notebook whose page the emulation module derives from the type, the linear characteristic
// editor on page 3 and the real-time chart at the bottom. The whole page is locked while
// predefined settings are active. The subclasses add the type panels. Main thread only.

#include "Lib.BaseView.h"
#include "Modules.Types.h"

#include <QHash>

class TAdvGlowButton;
class TCtlEmulLinear;
class TCtlRealInOutChart;
class TRWNotebook;
class TScrollHost;

class TPageEmulFuncInOut : public TBaseView {
    Q_OBJECT
public:
    template <class T = QWidget>
    T* Control(const QString& Name) const {
        return qobject_cast<T*>(FControls.value(Name));
    }
    TCtlEmulLinear* FCtlEmulationLinear = nullptr;
    TCtlRealInOutChart* FCtlRealInOutChart = nullptr;

    // The type menu's choice: the controller's selection with its notes and questions.
    void CmBEmulationChanged(int Type);
    void AdvGwBOptionsClick();

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void SetThreadOptions(bool) override {}
    void UpdateControlColors() override;
    // The resize helper leaves the page's scrolled area to itself; subclasses call it first.
    void PrepareControls(TResizeHelper* AHelper) override;

protected:
    // Pages: captions of pages 0..2 and the panel names of the pages from 3 on.
    TPageEmulFuncInOut(QObject* AOwner, bool AutoCreateView, TEmulOutputNumber Output,
                       const QString& PageName, const QStringList& Panels);
    template <class T>
    T* Add(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height) {
        auto* control = new T(Parent);
        control->setObjectName(Name);
        control->setGeometry(Left, Top, Width, Height);
        FControls.insert(Name, control);
        return control;
    }
    // Steps the common to both outputs; the subclass's FormCreate calls it first.
    void FormCreateCommon(int In1, int In2);
    // Moves an embedded form's content panel into the notebook panel Target.
    void Embed(QWidget* Content, const QString& Target, bool Translate);

    TEmulOutputNumber FOutput;
    // The page is laid out taller than the window's designed page area: it scrolls there.
    TScrollHost* ScbPage = nullptr;
    QWidget* PnlPage = nullptr;
    TRWNotebook* FNotebook = nullptr;
    TAdvGlowButton* FTypeButton = nullptr;
    QHash<QString, QWidget*> FControls;
};
