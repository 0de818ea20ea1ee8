#pragma once
// TAdvTrackBarDropDown: a box that shows a track bar's position and drops the track bar down
// (DropDownWidth wide) when its button is pressed. Moving the dropped track bar, or SetPosition,
// changes Position (clamped to Min .. Max); a change by the user emits TrackChanged. Main thread.

#include <QWidget>

class QFrame;
class QLineEdit;
class QSlider;
class QToolButton;

class TAdvTrackBarDropDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
public:
    explicit TAdvTrackBarDropDown(QWidget* AParent = nullptr);

    int Position() const;
    void SetPosition(int Value);
    void SetRange(int Min, int Max);
    int DropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
    // The dropped-down part (a popup frame with the track bar), made once.
    QSlider* TrackBar() const { return FTrack; }
    QFrame* DropDown() const { return FPopup; }
    void ShowDropDown();

signals:
    void TrackChanged();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    QLineEdit* FText;
    QToolButton* FButton;
    QFrame* FPopup;
    QSlider* FTrack;
    int FDropDownWidth = 150;
};
