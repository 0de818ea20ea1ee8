#pragma once
// An image list: pictures by index, as the action list and the controls take them. An index
// without a picture, or outside the list, gives a null icon. Main thread only.

#include <QIcon>
#include <QList>
#include <QObject>

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* AOwner = nullptr);

    int Count() const { return int(FIcons.size()); }
    QIcon Icon(int Index) const;
    // Puts the picture at Index, growing the list with empty places where needed.
    void SetIcon(int Index, const QIcon& Value);

signals:
    void Changed();

private:
    QList<QIcon> FIcons;
};
