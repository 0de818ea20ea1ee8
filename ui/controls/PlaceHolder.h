#pragma once
// TPlaceHolder: a panel that stands for a control the form makes at run time and then hosts. Its
// Content names the kind of control (Template) and holds the hosted control, which the place
// holder only parents: whoever made the control owns it, and a control replaced or cleared is
// detached, never freed. Setting a different Template initialises the place holder again: its
// OnInitComponent runs, and the host's handler makes the control the template names and assigns
// it to Content. Main thread only.

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TPlaceHolderContent : public QObject {
    Q_OBJECT
public:
    using TPlaceHolderContentControlEvent = std::function<void(QWidget* OldControl, QWidget* NewControl)>;

    explicit TPlaceHolderContent(QObject* AOwner = nullptr);

    // Tag, Template and Control (through its setter) of Source.
    void Assign(const TPlaceHolderContent& Source);

    QWidget* Control() const { return FControl; }
    // A different control raises OnControlChange(old, new).
    void SetControl(QWidget* Value);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    QString Template() const { return FTemplate; }
    // A different template raises OnChange.
    void SetTemplate(const QString& Value);

    std::function<void(TPlaceHolderContent* Sender)> OnChange;
    TPlaceHolderContentControlEvent OnControlChange;

private:
    QPointer<QWidget> FControl;
    int FTag = 0;
    QString FTemplate;
};

class TPlaceHolder : public QFrame {
    Q_OBJECT
public:
    using TInitComponentEvent = std::function<void(TPlaceHolder* Target)>;

    // 240 x 48, a lowered bevel, no border.
    explicit TPlaceHolder(QWidget* AParent = nullptr);

    TPlaceHolderContent* Content() const { return FContent; }
    void SetContent(const TPlaceHolderContent& Value) { FContent->Assign(Value); }

    // Raises OnInitComponent; the host calls it once the place holder's settings are made (where a
    // form would have loaded them), and a template change calls it again.
    void Initialize();

    TInitComponentEvent OnInitComponent;

private:
    void ControlChanged(QWidget* OldControl, QWidget* NewControl);

    TPlaceHolderContent* FContent;
};
