/*
 * Paints one picture of an image list over the widget's background colour. The enabled state picks
 * the index and the icon mode, and the stretch and centre flags place the picture. Setters store
 * the value and repaint only when the change can show. SetImageList moves the Changed link to the
 * new list, so CheckImageList runs whenever that list changes. paintEvent draws the icon into a
 * pixmap of the list's image size, draws that pixmap at DestinationRect, and calls OnPaint last.
 */
#include "SelectedImage.h"

#include "ImageList.h"
#include "RegCompVerInfo.h"

#include <QEvent>
#include <QPainter>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("SelectedImage", "$Revision: 8111 $",
                                                    "$Date: 2012-10-05 $");

}  // namespace

TSelectedImage::TSelectedImage(QWidget* AParent) : QWidget(AParent) {}

void TSelectedImage::SetCenter(bool Value) {
    if (FCenter != Value) {
        FCenter = Value;
        update();
    }
}

void TSelectedImage::SetImageList(TImageList* Value) {
    if (FImageList == Value) {
        return;
    }
    // Dropping the old link first keeps a replaced list from still resetting this widget's index
    // when that list changes.
    disconnect(FImageChangeLink);
    FImageList = Value;
    if (Value) {
        FImageChangeLink = connect(Value, &TImageList::Changed, this, &TSelectedImage::CheckImageList);
    }
    // Run at once, so an index beyond the new list's end becomes -1 right away.
    CheckImageList();
}

void TSelectedImage::SetImageIndex(int Value) {
    FImageIndex = Value;
    if (isEnabled()) {
        update();
    }
}

// Only the disabled state paints DisabledIndex, so an enabled widget has nothing new to show.
void TSelectedImage::SetDisabledIndex(int Value) {
    FDisabledIndex = Value;
    if (!isEnabled()) {
        update();
    }
}

void TSelectedImage::SetStretch(bool Value) {
    FStretch = Value;
    if (isEnabled()) {
        update();
    }
}

void TSelectedImage::CheckImageList() {
    // Example: with a list of 3 pictures, ImageIndex 3 becomes -1 and 2 stays. Without a list the
    // index is left as it is.
    if (FImageList && FImageIndex >= FImageList->Count()) {
        FImageIndex = -1;
    }
    update();
}

QRect TSelectedImage::DestinationRect(const QSize& ClientSize, const QSize& ImageSize, bool Stretch,
                                      bool Center) {
    if (Stretch) {
        return QRect(QPoint(0, 0), ClientSize);
    }
    // Example: a 16x16 picture in a 100x50 area starts at (42, 17); a 15-wide one in a 10-wide
    // area starts at x -2.
    if (Center) {
        // Integer division rounds towards zero, also when the picture is larger than the area.
        return QRect(QPoint((ClientSize.width() - ImageSize.width()) / 2,
                            (ClientSize.height() - ImageSize.height()) / 2),
                     ImageSize);
    }
    return QRect(QPoint(0, 0), ImageSize);
}

int TSelectedImage::PaintedIndex() const {
    if (!FImageList || FImageIndex < 0) {
        return -1;
    }
    // ImageIndex -1 paints nothing even while disabled, whatever DisabledIndex holds.
    return !isEnabled() && FDisabledIndex != -1 ? FDisabledIndex : FImageIndex;
}

QPixmap TSelectedImage::Picture() const {
    if (!FImageList || FImageIndex < 0) {
        return {};
    }
    return FImageList->Icon(FImageIndex).pixmap(FImageList->ImageSize());
}

void TSelectedImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(backgroundRole()));
    const int index = PaintedIndex();
    if (index >= 0) {
        const QSize size = FImageList->ImageSize();
        // The icon goes into a background-filled pixmap at its own size first, so drawPixmap can
        // scale that whole pixmap into the stretched rectangle.
        QPixmap picture(size);
        picture.fill(palette().color(backgroundRole()));
        {
            QPainter into(&picture);
            FImageList->Icon(index).paint(&into, QRect(QPoint(0, 0), size), Qt::AlignCenter,
                                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
        }
        p.drawPixmap(DestinationRect(this->size(), size, FStretch, FCenter), picture);
    }
    // The painter is ended before OnPaint, so the handler can open its own painter on the widget.
    p.end();
    if (OnPaint) {
        OnPaint(this);
    }
}

void TSelectedImage::changeEvent(QEvent* Event) {
    // Enabling or disabling switches the painted index and the icon mode, so the picture is
    // repainted.
    if (Event->type() == QEvent::EnabledChange) {
        update();
    }
    QWidget::changeEvent(Event);
}
