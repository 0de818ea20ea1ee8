/*
 * Shows a slider's value in a read-only box and drops the slider down in a popup frame below the
 * box when the arrow button is clicked. The slider holds the value, and the box text is always
 * rewritten from it. The valueChanged handler does this for changes made on the slider and emits
 * TrackChanged. SetPosition and SetRange do it by hand while the slider's signals are blocked, so
 * changes from code emit nothing.
 */
#include "AdvTrackBarDropDown.h"

#include <QFrame>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

TAdvTrackBarDropDown::TAdvTrackBarDropDown(QWidget* AParent)
    : QWidget(AParent),
      FText(new QLineEdit(this)),
      FButton(new QToolButton(this)),
      FPopup(new QFrame(this, Qt::Popup)),
      FTrack(new QSlider(Qt::Horizontal, FPopup)) {
    FText->setReadOnly(true);
    FText->setObjectName(QStringLiteral("Text"));
    FButton->setArrowType(Qt::DownArrow);
    FButton->setFocusPolicy(Qt::NoFocus);
    FPopup->setFrameShape(QFrame::Box);
    FTrack->setObjectName(QStringLiteral("TrackBar"));
    FText->setText(QString::number(FTrack->value()));
    connect(FButton, &QToolButton::clicked, this, &TAdvTrackBarDropDown::ShowDropDown);
    connect(FTrack, &QSlider::valueChanged, this, [this](int Value) {
        FText->setText(QString::number(Value));
        emit TrackChanged();
    });
    resize(120, 22);
}

int TAdvTrackBarDropDown::Position() const {
    return FTrack->value();
}

void TAdvTrackBarDropDown::SetPosition(int Value) {
    const QSignalBlocker block(FTrack);
    FTrack->setValue(Value);
    // Read back from the slider, so the box shows the clamped value: with range 0 .. 99,
    // SetPosition(150) shows 99.
    FText->setText(QString::number(FTrack->value()));
}

void TAdvTrackBarDropDown::SetRange(int Min, int Max) {
    const QSignalBlocker block(FTrack);
    FTrack->setRange(Min, Max);
    FText->setText(QString::number(FTrack->value()));
}

void TAdvTrackBarDropDown::ShowDropDown() {
    // Sized on every opening, so a changed DropDownWidth applies the next time; the slider sits 4
    // px inside the frame.
    FPopup->resize(FDropDownWidth, 32);
    FTrack->setGeometry(4, 4, FDropDownWidth - 8, 24);
    FPopup->move(mapToGlobal(QPoint(0, height())));
    FPopup->show();
}

void TAdvTrackBarDropDown::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The button is square, as wide as the box is high: at 120 x 22 the text gets 98 px and the
    // button starts at x 98.
    const int button = height();
    FText->setGeometry(0, 0, width() - button, height());
    FButton->setGeometry(width() - button, 0, button, height());
}
