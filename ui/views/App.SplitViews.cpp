/*
 * Keeps one static table of split-view categories. RegisterSplitViewCategory appends to it.
 * AvailableSplitViewClasses adds the program's five categories the first time it is called and
 * returns the same table on every call. Categories registered before that first call end up after
 * the five.
 */
#include "App.SplitViews.h"

namespace {

TSplitViewConfigCategoryArray& Registered() {
    static TSplitViewConfigCategoryArray table;
    return table;
}

// The program's five, ahead of any registered before the table was first read.
void RegisterProgramCategories() {
    // Taken out so that the five go to the front; they are appended back afterwards in their
    // original order.
    TSplitViewConfigCategoryArray others = std::move(Registered());
    Registered().clear();
    const TSplitViewFormClass recorder{QStringLiteral("TCtlRecorderChart"), QStringLiteral("Recorder"), 16};
    const TSplitViewFormClass map{QStringLiteral("TPageMap"), QStringLiteral("Map"), 47};
    const TSplitViewFormClass model{QStringLiteral("TPageModel"), QStringLiteral("Model"), 46};
    // Each entry is copied into the table, so the local form classes may go out of scope.
    RegisterSplitViewCategory(QStringLiteral("SplitViews_AutoSetup"), {recorder});
    RegisterSplitViewCategory(QStringLiteral("SplitViews_Model"), {recorder, map});
    RegisterSplitViewCategory(QStringLiteral("SplitViews_Map"), {model, recorder});
    RegisterSplitViewCategory(QStringLiteral("SplitViews_CorrsMap"), {map, recorder});
    RegisterSplitViewCategory(QStringLiteral("SplitViews_LinearCorrs"), {recorder, map});
    Registered().insert(Registered().end(), others.begin(), others.end());
}

}  // namespace

TSplitViewConfigCategoryArray& TSplitViewConfig::AvailableSplitViewClasses() {
    static bool registered = false;
    if (!registered) {
        // Set before registering, so the five are added at most once.
        registered = true;
        RegisterProgramCategories();
    }
    return Registered();
}

void RegisterSplitViewCategory(const QString& Category, const std::vector<TSplitViewFormClass>& ViewClasses) {
    // No check for duplicates: registering a category name twice gives two entries.
    Registered().push_back({Category, ViewClasses});
}
