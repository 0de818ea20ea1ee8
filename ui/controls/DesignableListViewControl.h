#pragma once
// TDesignableListView: a panel that, while a form was designed, cloned a template control into a
// numbered row or column of copies. In the running program it only hides its template (with
// HideTarget) and makes no copies; what remains of the copying is its naming rule, for code that
// makes numbered copies at run time: copy j (0 .. Count - 1) gets the number j + NameOffset + 1,
// plus 1 more when the template is the list view's own child, appended to the template's name
// without its last TemplateNameOffset characters. Main thread only.

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

class TDesignableListView : public QWidget {
    Q_OBJECT
public:
    explicit TDesignableListView(QWidget* AParent = nullptr);

    QWidget* TargetControl() const { return FTargetControl; }
    // The list view itself clears the target; a child of the list view sets TemplateNameOffset to
    // the number of trailing decimal digits of its name.
    void SetTargetControl(QWidget* Value);
    int Count() const { return FCount; }
    // A negative count is ignored.
    void SetCount(int Value);
    int NameOffset() const { return FNameOffset; }
    void SetNameOffset(int Value);
    int TemplateNameOffset() const { return FTemplateNameOffset; }
    void SetTemplateNameOffset(int Value);
    Qt::Orientation Orientation() const { return FOrientation; }
    void SetOrientation(Qt::Orientation Value);
    bool HideTarget() const { return FHideTarget; }
    void SetHideTarget(bool Value);
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    bool FromChild() const { return FFromChild; }

    // The numbers and names the copies would get, in order.
    std::vector<int> CopyNumbers() const;
    QStringList CopyNames() const;

    // The naming rule itself.
    static std::vector<int> CopyNumbers(int Count, int NameOffset, bool FromChild);
    static QString CopyName(const QString& SourceName, int TemplateNameOffset, int Number);
    static int TrailingDigitCount(const QString& Name);

private:
    // In the running program: the template hidden when asked; nothing is copied.
    void Regenerate();

    QPointer<QWidget> FTargetControl;
    int FCount = 1;
    int FNameOffset = 0;
    int FTemplateNameOffset = 0;
    Qt::Orientation FOrientation = Qt::Vertical;
    bool FHideTarget = true;
    bool FLocked = false;
    bool FFromChild = false;
};
