#pragma once
// An image list: pictures by index, as the action list and the controls take them. An index
// without a picture, or outside the list, gives a null icon. Main thread only.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* AOwner = nullptr);

    int Count() const { return int(FIcons.size()); }
    QIcon Icon(int Index) const;
    // Puts the picture at Index, growing the list with empty places where needed.
    void SetIcon(int Index, const QIcon& Value);
    // The size a picture of the list is drawn at where a control draws it at its own size.
    QSize ImageSize() const { return FImageSize; }
    void SetImageSize(const QSize& Value) { FImageSize = Value; }

signals:
    void Changed();

private:
    QList<QIcon> FIcons;
    QSize FImageSize{32, 32};
};
