#pragma once
// THTMLHint draws every hint (tool tip) of the program as a small rich-text window: a light
// gradient, a thin frame, at most MaxWidth pixels wide (longer lines wrap). Hint texts are written
// in the mini-HTML the program's texts use: VCL colour names in colour attributes ("clRed",
// "clSilver"), font sizes in points, paragraph indents and line breaks as line breaks. They are
// turned into Qt rich text when shown (HintToHtml); the texts themselves stay as they are. A plain
// hint shows as plain text. Hints also show over disabled controls. Main thread only.
//
// While a THTMLHint exists it filters the application's tool-tip events; with several, the newest
// shows them.

#include "Lib.Rtl.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QPoint;
class QTimer;
class QWidget;
class THTMLHintWindow;

class THTMLHint : public QObject {
    Q_OBJECT
public:
    explicit THTMLHint(QObject* AOwner = nullptr);
    ~THTMLHint() override;

    TColor Color = clWhite;
    TColor ColorTo = clWhite;
    TColor ShadowColor = clGray;
    int MaxWidth = 320;
    int HintMarginX = 4;  // pixels between frame and text
    int HintMarginY = 4;
    int HideTimeout = 2500;  // milliseconds a hint stays

    // Before a hint shows: the control, and the time it stays (may be changed).
    std::function<void(QWidget* Control, int& HideTimeout)> OnShowHint;

    // Shows Control's hint at once at a global position (the mouse position when omitted).
    void ActivateHint(QWidget* Control);
    void ActivateHint(QWidget* Control, const QPoint& GlobalPos);
    void HideHint();
    bool IsHintVisible() const;
    // The control whose hint shows now, and the Qt rich text shown.
    QWidget* HintControl() const { return FControl; }
    QString ShownHtml() const;
    // The hint window's size now (empty when hidden).
    QSize HintSize() const;

    // Qt rich text for a hint: mini-HTML is converted (colour names, font sizes, indents, line
    // breaks); plain text is escaped with its line breaks kept.
    static QString HintToHtml(const QString& Hint);
    // "#rrggbb" for a VCL colour name ("clRed", case-insensitive); empty for an unknown name.
    static QString VclColorNameToHtml(const QString& Name);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    THTMLHintWindow* FWindow;
    QTimer* FHideTimer;
    QPointer<QWidget> FControl;
};
