#pragma once
// The direct-injection configuration page: corrections for further injections of the cycle, the
// injection-time check (debug), switching to petrol on cut-off, the published notices, the second
// readings time-out and the cut-out of unexpected injections. Controls only.

#include "Win.EngineDrivenPage.h"

class TPageDIConfig : public TEngineDrivenPage {
    Q_OBJECT
public:
    explicit TPageDIConfig(QObject* AOwner = nullptr, bool AutoCreateView = true);
    static void BuildLayout(QWidget* Parent);
    // The corrections of further injections (rows 2 .. 6) in a group of that name, and the
    // injection-time check group; the further-injections correction window shows them too.
    static void BuildFurtherInjections(QWidget* Parent, const char* GroupName, int X, int Y);
    static void BuildInjectionTimeCheck(QWidget* Parent, int X, int Y);
};
