#pragma once
// TSelectedImage: a paint box that shows one picture of an image list, with a separate picture for
// the disabled state (DisabledIndex -1: ImageIndex in the list's disabled style). ImageIndex -1 or
// no list paints only the background. A list that changes (or is replaced) so that ImageIndex lies
// beyond its end resets ImageIndex to -1. OnPaint runs after the picture. Main thread only.

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class TImageList;

class TSelectedImage : public QWidget {
    Q_OBJECT
public:
    explicit TSelectedImage(QWidget* AParent = nullptr);

    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    TImageList* ImageList() const { return FImageList; }
    void SetImageList(TImageList* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int DisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);

    // Where a picture of ImageSize is drawn in a client area of ClientSize: the whole area with
    // Stretch; centred (offsets rounded towards zero) with Center; otherwise at the top left.
    static QRect DestinationRect(const QSize& ClientSize, const QSize& ImageSize, bool Stretch, bool Center);
    // The index painted now (DisabledIndex while disabled, unless it is -1).
    int PaintedIndex() const;
    // The picture of ImageIndex at the list's image size, for owners that draw it elsewhere (grid
    // cells); null without a list or an index.
    QPixmap Picture() const;

    std::function<void(TSelectedImage* Sender)> OnPaint;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void CheckImageList();

    bool FCenter = false;
    QPointer<TImageList> FImageList;
    QMetaObject::Connection FImageChangeLink;
    int FImageIndex = -1;
    int FDisabledIndex = -1;
    bool FStretch = false;
};
