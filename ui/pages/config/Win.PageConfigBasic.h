#pragma once
// The basic configuration page: fuel, gas injectors, cylinders, injection system, RPM signal,
// working pressure, engine options and sensors. Its behaviour comes from the configuration engine.

#include "Win.EngineDrivenPage.h"

class TPageConfigBasic : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageConfigBasic(QObject* AOwner = nullptr, bool AutoCreateView = true);
    // The page's controls, for the page and for the configuration engine's tab sheet.
    static void BuildLayout(QWidget* Parent);
    // The RPM signal's notebook (divider, ignition system, camshaft divider) at (X, Y) of Parent,
    // shared with the auto-setup page; WithProgress adds the camshaft detection's progress ring.
    static void BuildRpmConfiguration(QWidget* Parent, int X, int Y, bool WithProgress);

private:
    // The page's own buttons run the controller's actions (looked up when clicked).
    void LinkActions();
};
