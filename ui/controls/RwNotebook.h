#pragma once
// TRWNotebook holds pages (TRWPage) on top of each other and shows exactly one, chosen by index or
// caption from code; it has no tabs. The pages fill the notebook. Pages() reads the captions; the
// access operations (Insert, Delete, Move, Clear, SetPages) edit the page set as a list of
// captions. Main thread only.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class TRWNotebook;

class TRWPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TRWPage(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value) { FCaption = Value; }
    TRWNotebook* Notebook() const;
    // Its position in the notebook's list; setting moves it there (the end when beyond).
    int Index() const;
    void SetIndex(int Value);

private:
    QString FCaption;
};

class TRWNotebook : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex)
    Q_PROPERTY(QString ActivePage READ ActivePage WRITE SetActivePage)
public:
    explicit TRWNotebook(QWidget* AParent = nullptr);
    ~TRWNotebook() override;

    int PageIndex() const { return FPageIndex; }
    // Shows page Value; nothing for the current index or one outside the pages. While loading only
    // stores the index (EndLoading checks it).
    void SetPageIndex(int Value);
    // The caption of the shown page; an error without one.
    QString ActivePage() const;
    // Shows the first page with that caption, ignoring case; an unknown caption changes nothing.
    void SetActivePage(const QString& Value);
    // Shows Control through PageIndex when it is one of the pages.
    void ShowControl(QWidget* Control);

    int PageCount() const { return int(FPageList.size()); }
    TRWPage* Page(int Index) const;
    int IndexOfPage(const TRWPage* Page) const;

    // The captions, and the access operations on them.
    QStringList Pages() const;
    void SetPages(const QStringList& Captions);
    // A new page owned by the notebook at Index, named "Page" + the smallest free number, shown.
    TRWPage* InsertPage(int Index, const QString& Caption);
    TRWPage* AppendPage(const QString& Caption) { return InsertPage(PageCount(), Caption); }
    // Frees page Index and shows page 0.
    void DeletePage(int Index);
    // Exchanges pages A and B.
    void MovePage(int A, int B);
    void ClearPages();

    // Loading from a stored design: the index set meanwhile is only kept, then checked.
    void BeginLoading() { FLoading = true; }
    void EndLoading();
    // A page created elsewhere joins the list (once), as a stored page does while it is read.
    void AddLoadedPage(TRWPage* Page);

    std::function<void(QObject* Sender)> OnPageChanged;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class TRWPage;
    void ShowPage(TRWPage* Page);
    QString FreePageName() const;

    std::vector<TRWPage*> FPageList;
    int FPageIndex = -1;
    bool FLoading = false;
};
