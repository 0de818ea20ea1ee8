// labels: ui
// The notebook: one page shown at a time, chosen by index or caption, indexes outside the pages
// ignored, a stored index checked after loading, and the page list edited as captions.

#include "RwNotebook.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace {

// Creates one QApplication for the whole test binary on first call. argc, argv and the application
// are statics because QApplication keeps references to argc and argv for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "RwNotebookTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct Notebook : ::testing::Test {
    // Collects the indexes of pages that are not hidden, so a test can check that exactly one
    // page, or none, is visible.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (int i = 0; i < nb->PageCount(); ++i) {
            if (!nb->Page(i)->isHidden()) {
                shown.push_back(i);
            }
        }
        return shown;
    }
    // appReady is declared before nb, so members initialise in that order and the application
    // exists before the notebook widget is built.
    bool appReady = (App(), true);
    std::unique_ptr<TRWNotebook> nb = std::make_unique<TRWNotebook>();
};

TEST_F(Notebook, InsertedPagesAreNamedShownAndFillTheNotebook) {
    EXPECT_EQ(nb->size(), QSize(150, 150));
    nb->AppendPage(QStringLiteral("First"));
    nb->AppendPage(QStringLiteral("Second"));
    EXPECT_EQ(nb->Page(0)->objectName(), QStringLiteral("Page0"));
    EXPECT_EQ(nb->Page(1)->objectName(), QStringLiteral("Page1"));
    // Appending makes the new page the current one. After two appends the index is 1 and only page
    // 1 is shown.
    EXPECT_EQ(nb->PageIndex(), 1);
    EXPECT_EQ(Shown(), std::vector<int>{1});
    nb->show();
    nb->resize(300, 120);
    // The shown page fills the notebook's whole area, here 300 by 120 at the origin.
    EXPECT_EQ(nb->Page(1)->geometry(), QRect(0, 0, 300, 120));
    EXPECT_EQ(nb->Pages(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(Notebook, IndexesOutsideThePagesChangeNothingAndFireNoEvent) {
    nb->SetPages({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    nb->SetPageIndex(0);
    int changes = 0;
    nb->OnPageChanged = [&](QObject*) { ++changes; };
    // 3 is past the last page, -1 is below the first, and 0 is already current. None of them
    // counts as a change, so the handler is never called.
    for (int index : {3, -1, 0}) {
        nb->SetPageIndex(index);
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(nb->PageIndex(), 0);
    nb->SetActivePage(QStringLiteral("c"));  // ignoring case
    EXPECT_EQ(nb->PageIndex(), 2);
    EXPECT_EQ(nb->ActivePage(), QStringLiteral("C"));
    // A caption that no page has leaves the index at 2. The single counted change is the switch to
    // "C".
    nb->SetActivePage(QStringLiteral("none"));
    EXPECT_EQ(nb->PageIndex(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Shown(), std::vector<int>{2});
}

TEST_F(Notebook, AStoredIndexOutsideThePagesEndsAsNoPageAfterLoading) {
    nb->BeginLoading();
    // While loading, 5 is stored even though no pages exist yet. EndLoading then checks it against
    // the three loaded pages, finds it out of range and sets -1. With no current page, ActivePage
    // throws.
    nb->SetPageIndex(5);
    for (const char* caption : {"A", "B", "C"}) {
        auto* page = new TRWPage(nb.get());
        page->SetCaption(QString::fromLatin1(caption));
        nb->AddLoadedPage(page);
    }
    nb->EndLoading();
    EXPECT_EQ(nb->PageIndex(), -1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_THROW(nb->ActivePage(), std::exception);
}

TEST_F(Notebook, DeletingShowsPageZeroAndMovingExchangesPages) {
    nb->SetPages({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    TRWPage* a = nb->Page(0);
    TRWPage* c = nb->Page(2);
    // MovePage(0, 2) exchanges the two pages rather than shifting the rest: A and C swap places
    // while B stays at 1, and A's own Index follows.
    nb->MovePage(0, 2);
    EXPECT_EQ(nb->Page(0), c);
    EXPECT_EQ(nb->Page(2), a);
    EXPECT_EQ(a->Index(), 2);
    // Removing the middle page leaves C, A and makes page zero the shown one.
    nb->DeletePage(1);
    EXPECT_EQ(nb->Pages(), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(nb->PageIndex(), 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    a->SetIndex(7);  // beyond the count: to the end
    EXPECT_EQ(a->Index(), 1);
}

}  // namespace
