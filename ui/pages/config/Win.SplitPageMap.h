#pragma once
// The map split page: the map page on top, the sub-views of the category "SplitViews_Map" (the
// model page, the recorder chart) below. Made once by the main block. Main thread only.

#include "Lib.SplitView.h"

class TPageMap;

class TSplitPageMap : public TSplitView {
    Q_OBJECT
public:
    explicit TSplitPageMap(QObject* AOwner = nullptr, bool AutoCreateView = true);
    TPageMap* Page() const { return FPage; }

private:
    TPageMap* FPage = nullptr;
};
