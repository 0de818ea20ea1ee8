#pragma once
// The linear-corrections split page: the corrections page on top, the sub-views of the category
// "SplitViews_LinearCorrs" below. Only the charts of this page follow the live input (auto jump).
// Made once by the main block. Main thread only.

#include "Lib.SplitView.h"

class TPageLinearCorrs;

class TSplitPageLinearCorrs : public TSplitView {
    Q_OBJECT
public:
    explicit TSplitPageLinearCorrs(QObject* AOwner = nullptr, bool AutoCreateView = true);
    TPageLinearCorrs* Page() const { return FPage; }

private:
    TPageLinearCorrs* FPage = nullptr;
};
