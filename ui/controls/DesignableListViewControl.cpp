/*
 * Holds the template settings of a list view whose only run-time effect is hiding its template.
 * Every setter that changes a value calls Regenerate. The copy numbers and names come from static
 * functions of Count, NameOffset, FromChild and TemplateNameOffset, so code can use the rule
 * without an instance.
 */
#include "DesignableListViewControl.h"

TDesignableListView::TDesignableListView(QWidget* AParent) : QWidget(AParent) {}

void TDesignableListView::SetTargetControl(QWidget* Value) {
    FFromChild = false;
    // A list view cannot be its own template.
    if (Value == this) {
        Value = nullptr;
    }
    FTargetControl = Value;
    if (Value && Value->parentWidget() == this) {
        FFromChild = true;
        // For example, a child named "Panel12" gives 2, so the copies' numbers replace "12".
        FTemplateNameOffset = TrailingDigitCount(Value->objectName());
    }
    Regenerate();
}

void TDesignableListView::SetCount(int Value) {
    // Unchanged values and negative counts do nothing and do not regenerate.
    if (Value >= 0 && Value != FCount) {
        FCount = Value;
        Regenerate();
    }
}

void TDesignableListView::SetNameOffset(int Value) {
    if (Value != FNameOffset) {
        FNameOffset = Value;
        Regenerate();
    }
}

void TDesignableListView::SetTemplateNameOffset(int Value) {
    if (Value != FTemplateNameOffset) {
        FTemplateNameOffset = Value;
        Regenerate();
    }
}

void TDesignableListView::SetOrientation(Qt::Orientation Value) {
    if (Value != FOrientation) {
        FOrientation = Value;
        Regenerate();
    }
}

void TDesignableListView::SetHideTarget(bool Value) {
    if (Value != FHideTarget) {
        FHideTarget = Value;
        Regenerate();
    }
}

void TDesignableListView::Regenerate() {
    if (FTargetControl && FHideTarget) {
        FTargetControl->hide();
    }
}

std::vector<int> TDesignableListView::CopyNumbers() const {
    return CopyNumbers(FCount, FNameOffset, FFromChild);
}

QStringList TDesignableListView::CopyNames() const {
    QStringList names;
    // Empty with no target; the QPointer also clears when the target is deleted.
    if (!FTargetControl) {
        return names;
    }
    for (int number : CopyNumbers()) {
        names << CopyName(FTargetControl->objectName(), FTemplateNameOffset, number);
    }
    return names;
}

std::vector<int> TDesignableListView::CopyNumbers(int Count, int NameOffset, bool FromChild) {
    std::vector<int> numbers;
    for (int j = 0; j < Count; ++j) {
        // Example: Count 3, NameOffset 0, with a template that is a child gives 2, 3, 4. Count 0
        // gives no numbers.
        numbers.push_back(j + NameOffset + (FromChild ? 1 : 0) + 1);
    }
    return numbers;
}

QString TDesignableListView::CopyName(const QString& SourceName, int TemplateNameOffset, int Number) {
    // The cut is clamped at 0: CopyName("Panel12", 2, 3) gives "Panel3", and an offset longer than
    // the name leaves only the number.
    return SourceName.left(std::max<qsizetype>(0, SourceName.size() - TemplateNameOffset)) +
           QString::number(Number);
}

int TDesignableListView::TrailingDigitCount(const QString& Name) {
    int count = 0;
    // Only ASCII digits count, read from the end up to the first non-digit; an empty name gives 0.
    for (qsizetype i = Name.size() - 1; i >= 0 && Name[i] >= QLatin1Char('0') && Name[i] <= QLatin1Char('9');
         --i) {
        ++count;
    }
    return count;
}
