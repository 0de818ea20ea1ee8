#pragma once
// The recorder windows: modeless windows that each host one recorder view, made once by the
// controller and afterwards only shown and hidden. "Big recorder window" hosts a further recorder
// page, "Small recorder window" a recorder chart. From its first showing the hosted view is an
// active view (main-tick refresh, synchronised with every other recorder view), also while the
// window is hidden again; hidden, it is simply not painted.
//
// Linux reports no start and end of dragging a window's frame: the content is hidden on every size
// change and laid out once when the changes have settled (KSettleMs without a further one).
//
// Main thread only.

#include "Lib.BaseView.h"

#include <QDialog>
#include <QSize>

class QTimer;
class TResizeHelper;

class TDlgRecorderBase : public QDialog {
    Q_OBJECT
public:
    static constexpr int KSettleMs = 120;

    TBaseView* RecView() const { return FRecView; }
    QWidget* PnlDialog() const { return FPnlDialog; }
    // Scales the hosted view's controls with the window, from the layout of its first show.
    TResizeHelper* ResizeHelperDlg() const { return FResizeHelperDlg; }
    // True while a burst of size changes has not settled yet.
    bool ResizePending() const;

protected:
    TDlgRecorderBase(QWidget* AParent, const QString& AName, const QString& ACaption, QSize AClient,
                     QSize AMinimum);
    // The hosted view's class.
    virtual TBaseViewClass GetRecClass() const = 0;
    // Makes the hosted view; the subclasses call it at the end of their constructors.
    void FormCreate();
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void FormShow();
    void LayOutContent();

    QWidget* FPnlDialog;
    TResizeHelper* FResizeHelperDlg;
    TBaseView* FRecView = nullptr;
    QTimer* FSettle;
};

class TDlgRecorder : public TDlgRecorderBase {
    Q_OBJECT
public:
    explicit TDlgRecorder(QWidget* AParent = nullptr);

protected:
    TBaseViewClass GetRecClass() const override;
};

class TDlgRecorderSmall : public TDlgRecorderBase {
    Q_OBJECT
public:
    explicit TDlgRecorderSmall(QWidget* AParent = nullptr);

protected:
    TBaseViewClass GetRecClass() const override;
};
