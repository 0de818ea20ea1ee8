#pragma once
// TSplitPageCorrsMap: the correction-maps page as the top view, with the sub-views of the category
// "SplitViews_CorrsMap" below it; only this page's grid controls follow the working point (auto
// jump). Main thread only.

#include "Lib.SplitView.h"

class TPageCorrsMap;

class TSplitPageCorrsMap : public TSplitView {
    Q_OBJECT
public:
    explicit TSplitPageCorrsMap(QObject* AOwner = nullptr, bool AutoCreateView = true);

    TPageCorrsMap* Page() const { return FPage; }

private:
    TPageCorrsMap* FPage = nullptr;
};
