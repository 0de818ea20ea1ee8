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

#include "Win.DlgReadings.h"

#include <QPointer>
#include <QRect>
#include <QStringList>

// Section "SmallReadings": the displays' keys only.
class TConfigSectionSmallReadings : public TConfigSectionReadings {
    Q_OBJECT
public:
    explicit TConfigSectionSmallReadings(QObject* AOwner);
};

class TDlgReadingsSmall : public TDlgReadingsBase {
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

    void SetDefaultPosition();

    QFrame* FwPnlReadings;

private:
    void FormCreate();

    QPointer<TConfigSectionSmallReadings> FSectionSmallReadings;
    QPointer<QWidget> FMainForm;
};
