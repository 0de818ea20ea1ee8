#pragma once
// TAdvSplitter: a horizontal bar between two stacked parts; dragging it with the left button
// changes the height of the part below it (ResizeControl, at least MinSize pixels, never more than
// its parent leaves), which its parent lays out again (ControlAlign). A press of any button reports
// OnMouseDown first; a double click reports OnDblClick. Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>

class TAdvSplitter : public QWidget {
    Q_OBJECT
public:
    explicit TAdvSplitter(QWidget* AParent = nullptr);

    QWidget* ResizeControl() const { return FResizeControl; }
    void SetResizeControl(QWidget* Value) { FResizeControl = Value; }
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value; }
    int DefaultSize() const { return FDefaultSize; }
    void SetDefaultSize(int Value) { FDefaultSize = Value; }

    std::function<void(TAdvSplitter* Sender, Qt::MouseButton Button, const QPoint& GlobalPos)> OnMouseDown;
    std::function<void(TAdvSplitter* Sender)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    QPointer<QWidget> FResizeControl;
    int FMinSize = 50;
    int FDefaultSize = 140;
    bool FDragging = false;
    int FDragStartY = 0;
    int FDragStartHeight = 0;
};
