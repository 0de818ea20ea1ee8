#pragma once
// The model split page: the Model page on top, with auto-jump allowed on its chart (and on no other
// model chart), and below it the sub-views of the category "SplitViews_Model" (the recorder chart
// and the map page, each once its class is registered). Main thread only.

#include "Lib.SplitView.h"

class TPageModel;

class TSplitPageModel : public TSplitView {
    Q_OBJECT
public:
    explicit TSplitPageModel(QObject* AOwner = nullptr, bool AutoCreateView = true);

    TPageModel* TopView() const { return FPageModel; }

private:
    TPageModel* FPageModel = nullptr;
};
