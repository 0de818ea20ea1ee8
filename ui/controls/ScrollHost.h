#pragma once
// TScrollHost: a scrolled area for contents laid out for more room than their place may give
// them. The contents fill the viewport and never get less than the room their controls take
// (an aligned panel counted by what it holds), so the scroll bars reach the rest where the place
// is smaller; where it is larger nothing scrolls. The window's resize helper goes on scaling the
// contents' controls; the area's own parts (viewport, contents panel) stay the area's, which
// PrepareControls tells the helper. Main thread only.

#include <QScrollArea>
#include <utility>

class TResizeHelper;

class TScrollHost : public QScrollArea {
public:
    // Named Name; its viewport and contents panel are named after it, so that a resize helper
    // records the controls below them.
    TScrollHost(QWidget* Parent, const QString& Name);

    QWidget* Contents() const { return widget(); }
    // The room Control's visible children take: their extent plus the margin they keep at the top
    // left (at most 8 px); an aligned panel counts with what it holds, a panel whose controls lie
    // inside it with its own size, a page of a Qt tab widget with what it holds, a control made of
    // parts (an edit with arrows, a scrolled area) with its own size.
    static QSize ChildrenExtent(const QWidget* Control);
    // The contents' least size: their controls' room as first shown, at the window's resize
    // helper's present factors. Runs when the area is shown or resized.
    void Fit();
    // Takes the room again from the layout as it stands (at the helper's present factors), for
    // contents that show or hide a part of themselves after the first show.
    void Remeasure();
    // The helper leaves the viewport and the contents panel to the area.
    void PrepareControls(TResizeHelper* AHelper);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The room without the margin and with it.
    static std::pair<QSize, QSize> Extents(const QWidget* Control);

    bool FFitQueued = false;
    QSize FDesignedExtent;  // with the margin
    QSize FDesignedRaw;     // without it
};
