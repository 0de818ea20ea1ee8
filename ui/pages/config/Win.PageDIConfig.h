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
};
