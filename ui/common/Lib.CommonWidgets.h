#pragma once
// The widget side of the common services: the modal input box and the translation of live
// windows, menus and actions. InstallCommonWidgets hands both to the common-services object,
// which keeps widget headers out of the core.

#include "Lib.Common.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>
#include <vector>

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The text or number input box: created for one call, freed when the call returns. Main thread.
class TInputBoxDialog : public QObject {
    Q_OBJECT
public:
    // The form is owned by AOwner when that is a widget, and centred on it.
    explicit TInputBoxDialog(QObject* AOwner);
    ~TInputBoxDialog() override;

    // Modal; true (and Value = the edit text) when closed with OK.
    bool Execute(const TInputBoxRequest& Request, QString& Value);

    QDialog* frm;
    QLabel* lbl;
    QLineEdit* edt;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QFrame* shp;  // white band behind prompt and edit field

private:
    void EditChange();

    int FMin = 0;
    int FMax = 0;
    QString FTitle;
    QString FText;
    TInputBoxValidateEvent FOnValidate;
    bool FNumeric = false;
};

// Translates the texts of widgets and actions (window titles, captions, titles, hints, place-
// holders, spin-box affixes, combo-box items, the tabs of tab bars and smooth tab pagers) through
// the program's translator. A text is remembered the first time it is seen and every later
// language starts again from it; a text the program has changed since it was last translated
// belongs to the program and is left alone from then on. Edit contents are data and never
// translated. Main thread.
class TWidgetTranslator : public TComponentTranslator {
public:
    // Tells whether an object is translated on its own (a page kept for translation that sits in
    // the main window): a walk from another component leaves it and what is below it alone.
    using TKeptSeparately = std::function<bool(const QObject*)>;

    // The engine's ignore lists name classes and "Class.property" pairs that stay untouched.
    explicit TWidgetTranslator(const TGnuGetText& Engine, TKeptSeparately KeptSeparately = {})
        : FEngine(Engine), FKeptSeparately(std::move(KeptSeparately)) {}

    void TranslateComponent(QObject* AComponent) override;
    void RetranslateComponent(QObject* AComponent) override;
    // Tool buttons take their action's texts again.
    void FixTranslations(QObject* AComponent) override;

private:
    // One text of an object: what it was created with and what was set last; a released text
    // belongs to the program.
    struct TTextRecord {
        QString Key;
        QString Original;
        QString Applied;
        bool Released = false;
    };
    // Kept beside the objects rather than on them: a property set on an object is an event sent
    // through the application, three per object on the first walk.
    struct TObjectTexts {
        QPointer<QObject> Object;  // null once freed: the address may belong to another by then
        std::vector<TTextRecord> Texts;
    };

    void TranslateTree(QObject* Root);
    void TranslateObject(QObject* Object);
    // The tool buttons of Root, not of the components below it that are kept on their own.
    void CollectToolButtons(QObject* Root, QList<QToolButton*>& Buttons) const;
    bool KeptSeparately(const QObject* Child) const { return FKeptSeparately && FKeptSeparately(Child); }
    TObjectTexts& RecordFor(QObject* Object);
    // Whether objects of the class stay untouched (the engine's ignored classes and theirs).
    bool IgnoredClass(const QMetaObject* Meta);

    const TGnuGetText& FEngine;
    TKeptSeparately FKeptSeparately;
    QStringList FIgnoredClassesSource;
    QHash<const QMetaObject*, bool> FIgnoredClass;
    // Node-based: a record stays put while a text written meanwhile makes another object translate.
    std::unordered_map<const QObject*, TObjectTexts> FRecords;
    std::size_t FPurgeAt = 4096;  // records of freed objects are dropped when the table grows past it
};

// Installs the input box and the widget translator in ACommon.
void InstallCommonWidgets(TCommon& ACommon);
