#pragma once
// The auto-setup split page: the auto-setup page on top, the sub-views of the category
// "SplitViews_AutoSetup" (the recorder chart) below. Made once by the main block. Main thread only.

#include "Lib.SplitView.h"

class TPageAutoSetup;

class TSplitPageAutoSetup : public TSplitView {
    Q_OBJECT
public:
    explicit TSplitPageAutoSetup(QObject* AOwner = nullptr, bool AutoCreateView = true);
    TPageAutoSetup* Page() const { return FPage; }

private:
    TPageAutoSetup* FPage = nullptr;
};
