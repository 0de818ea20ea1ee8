/*
 * A notebook that shows one child page at a time. The pages are child widgets, and the notebook
 * keeps their order in its own list, which Index, SetIndex, Page, IndexOfPage and the caption
 * accessors all read. Changing the page index sizes the chosen page to the notebook, raises and
 * shows it, and hides the previous one. While loading, the index is only stored, and EndLoading
 * shows it. Inserting, deleting, moving and clearing pages keep the stored index on the same page
 * or reset it to -1.
 */
#include "RwNotebook.h"

#include "Lib.Rtl.h"
#include "RegCompVerInfo.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("RwNotebook", "$Revision: 7334 $", "$Date: 2012-05-07 $");

}  // namespace

// --- TRWPage

TRWPage::TRWPage(QWidget* AParent) : QWidget(AParent) {
    // Pages take the notebook's background and stay hidden until shown.
    hide();
}

TRWNotebook* TRWPage::Notebook() const {
    return qobject_cast<TRWNotebook*>(parentWidget());
}

int TRWPage::Index() const {
    TRWNotebook* notebook = Notebook();
    return notebook ? notebook->IndexOfPage(this) : -1;
}

// Erases, then reinserts at the clamped position. For example, with three pages, moving page 0 to
// 5 clamps to 2 in the shortened list, so the page becomes the last.
void TRWPage::SetIndex(int Value) {
    TRWNotebook* notebook = Notebook();
    const int current = Index();
    if (!notebook || current < 0) {
        return;
    }
    auto& list = notebook->FPageList;
    list.erase(list.begin() + current);
    const int at = std::clamp(Value, 0, int(list.size()));
    list.insert(list.begin() + at, this);
}

// --- TRWNotebook

TRWNotebook::TRWNotebook(QWidget* AParent) : QWidget(AParent) {
    resize(150, 150);
}

TRWNotebook::~TRWNotebook() {
    // The pages are children and go with the notebook.
    FPageList.clear();
}

TRWPage* TRWNotebook::Page(int Index) const {
    return Index >= 0 && Index < PageCount() ? FPageList[std::size_t(Index)] : nullptr;
}

int TRWNotebook::IndexOfPage(const TRWPage* APage) const {
    const auto it = std::find(FPageList.begin(), FPageList.end(), APage);
    return it == FPageList.end() ? -1 : int(it - FPageList.begin());
}

void TRWNotebook::ShowPage(TRWPage* APage) {
    APage->setGeometry(rect());
    APage->raise();
    APage->show();
}

void TRWNotebook::SetPageIndex(int Value) {
    if (FLoading) {
        FPageIndex = Value;
        return;
    }
    // Rejects the current index and any out-of-range one, so an empty notebook keeps its index.
    if (Value == FPageIndex || Value < 0 || Value >= PageCount()) {
        return;
    }
    // Focus moves to the notebook first, so hiding the old page does not leave it on one of that
    // page's controls.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus)) {
        setFocus();
    }
    TRWPage* page = Page(Value);
    ShowPage(page);
    if (TRWPage* previous = Page(FPageIndex)) {
        previous->hide();
    }
    FPageIndex = Value;
    // Focus that the notebook holds, including focus just taken above, goes on to the next widget
    // after the new page in the focus chain.
    if (hasFocus()) {
        page->nextInFocusChain()->setFocus();
    }
    if (OnPageChanged) {
        OnPageChanged(this);
    }
}

// With no page shown, for example index -1 after ClearPages, this throws rather than returning an
// empty caption.
QString TRWNotebook::ActivePage() const {
    if (FPageIndex < 0 || FPageIndex >= PageCount()) {
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(FPageIndex));
    }
    return Page(FPageIndex)->Caption();
}

void TRWNotebook::SetActivePage(const QString& Value) {
    for (int i = 0; i < PageCount(); ++i) {
        if (Page(i)->Caption().compare(Value, Qt::CaseInsensitive) == 0) {
            SetPageIndex(i);
            return;
        }
    }
}

void TRWNotebook::ShowControl(QWidget* Control) {
    const int index = IndexOfPage(qobject_cast<TRWPage*>(Control));
    if (index >= 0) {
        SetPageIndex(index);
    } else if (Control) {
        Control->show();
    }
}

QStringList TRWNotebook::Pages() const {
    QStringList captions;
    for (const TRWPage* page : FPageList) {
        captions << page->Caption();
    }
    return captions;
}

void TRWNotebook::SetPages(const QStringList& Captions) {
    ClearPages();
    for (const QString& caption : Captions) {
        AppendPage(caption);
    }
}

// Tries Page0, Page1 and so on, and returns the first name no direct child uses.
QString TRWNotebook::FreePageName() const {
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("Page%1").arg(n);
        if (!findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
            return name;
        }
    }
}

TRWPage* TRWNotebook::InsertPage(int Index, const QString& Caption) {
    auto* page = new TRWPage(this);
    page->SetCaption(Caption);
    page->setObjectName(FreePageName());
    const int at = std::clamp(Index, 0, PageCount());
    FPageList.insert(FPageList.begin() + at, page);
    // For example, with B shown at index 1, inserting at 0 moves B to 2. The index follows, so
    // SetPageIndex(0) is not rejected as equal and hides B.
    if (FPageIndex >= at && FPageIndex >= 0 && PageCount() > 1) {
        ++FPageIndex;  // the shown page moved up by one
    }
    SetPageIndex(at);
    return page;
}

void TRWNotebook::DeletePage(int Index) {
    TRWPage* page = Page(Index);
    if (!page) {
        return;
    }
    // The index is reset to -1 so that SetPageIndex(0) never matches it. The deleted page is
    // already gone, so nothing is left to hide.
    FPageList.erase(FPageList.begin() + Index);
    delete page;
    FPageIndex = -1;
    SetPageIndex(0);
}

void TRWNotebook::MovePage(int A, int B) {
    if (!Page(A) || !Page(B)) {
        return;
    }
    std::swap(FPageList[std::size_t(A)], FPageList[std::size_t(B)]);
    // The shown page stays shown, and the index follows it to its new position.
    if (FPageIndex == A) {
        FPageIndex = B;
    } else if (FPageIndex == B) {
        FPageIndex = A;
    }
}

void TRWNotebook::ClearPages() {
    // The list is emptied before deleting, so Page() never returns a deleted page.
    std::vector<TRWPage*> pages;
    pages.swap(FPageList);
    for (TRWPage* page : pages) {
        delete page;
    }
    FPageIndex = -1;
}

void TRWNotebook::AddLoadedPage(TRWPage* APage) {
    // A page already listed is ignored. Loaded pages are appended in arrival order.
    if (!APage || IndexOfPage(APage) >= 0) {
        return;
    }
    if (APage->parentWidget() != this) {
        APage->setParent(this);
        APage->hide();
    }
    if (APage->objectName().isEmpty()) {
        APage->setObjectName(FreePageName());
    }
    FPageList.push_back(APage);
}

void TRWNotebook::EndLoading() {
    FLoading = false;
    // The index stored while loading is shown now. An index out of range becomes -1.
    if (TRWPage* page = Page(FPageIndex)) {
        ShowPage(page);
    } else {
        FPageIndex = -1;
    }
}

void TRWNotebook::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (TRWPage* page = Page(FPageIndex)) {
        page->setGeometry(rect());
    }
}
