#pragma once
// TCtlEmulHpObd: the high-pressure-from-OBD panel of output 1: the notes, the analog-output switch,
// the OBD fuel rail pressure as a digital display and a warning while OBD is disconnected or the
// reading is not allowed; a click on the warning opens the OBD live data. Created by the output-1
// page; its PnlEmulation moves into the page. Main thread only.

#include <QHash>
#include <QWidget>

class TDigitalDisplay;

class TCtlEmulHpObd : public QWidget {
public:
    TCtlEmulHpObd(QWidget* AOwner, const QString& Name);
    ~TCtlEmulHpObd() override;
    QWidget* PnlEmulation() const { return FPnlEmulation; }
    template <class T = QWidget>
    T* Control(const QString& Name) const {
        return qobject_cast<T*>(FControls.value(Name));
    }
    void UpdateCyclicValues();
    void PnlHfpWarningOBDClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FPnlEmulation = nullptr;
    QHash<QString, QWidget*> FControls;
};
