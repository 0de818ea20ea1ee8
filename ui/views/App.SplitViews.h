#pragma once
// The program's split-view categories: for each, the sub-views its split pages offer below the
// splitter, by registered class name, in page order. The five categories are registered on first
// use; the start-up copies the table into the split views' own (SplitViewClasses) before any form
// exists. Main thread only.

#include "Lib.SplitView.h"

class TSplitViewConfig {
public:
    static TSplitViewConfigCategoryArray& AvailableSplitViewClasses();
};

// Appends one category with a copy of the entries.
void RegisterSplitViewCategory(const QString& Category, const std::vector<TSplitViewFormClass>& ViewClasses);
