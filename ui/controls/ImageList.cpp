/*
 * Keeps icons in an index-addressed list, padding it with null icons when it grows and emitting
 * Changed after each store.
 */
#include "ImageList.h"

TImageList::TImageList(QObject* AOwner) : QObject(AOwner) {}

QIcon TImageList::Icon(int Index) const {
    return Index >= 0 && Index < FIcons.size() ? FIcons[Index] : QIcon();
}

void TImageList::SetIcon(int Index, const QIcon& Value) {
    if (Index < 0) {
        return;
    }
    while (FIcons.size() <= Index) {
        FIcons.append(QIcon());
    }
    FIcons[Index] = Value;
    emit Changed();
}
