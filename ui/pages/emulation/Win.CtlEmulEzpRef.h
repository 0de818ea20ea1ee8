#pragma once
// TCtlEmulEzpRef: the EZP reference (advanced pump-valve and high-pressure) panel of output 1: the
// reference parameters as typed-in numbers (16-bit 0 .. 65535, 8-bit 0 .. 255) and six state
// indicators. Created by the output-1 page; its PnlEmulation moves into the page. Main thread only.

#include <QHash>
#include <QWidget>

class TCtlEmulEzpRef : public QWidget {
public:
    TCtlEmulEzpRef(QWidget* AOwner, const QString& Name);
    ~TCtlEmulEzpRef() override;
    QWidget* PnlEmulation() const { return FPnlEmulation; }
    template <class T = QWidget>
    T* Control(const QString& Name) const {
        return qobject_cast<T*>(FControls.value(Name));
    }
    // The indicators' panels and the indicators, for the page's rescaling.
    static const QStringList& IndicatorNames();

private:
    QWidget* FPnlEmulation = nullptr;
    QHash<QString, QWidget*> FControls;
};
