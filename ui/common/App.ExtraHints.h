#pragma once
// TExtraHints ("ExtraHints"): the long descriptions of options and the application's hint window.
// A long description is a title and paragraphs, each paragraph after a "|"; it is kept untranslated
// in the variable's VarExtra and turned into the control's rich hint by the binder (in the domain
// of the long descriptions) while the preference "ShowExtraHints" is on. Made once by the
// start-up; main thread only.

#include "HTMLHint.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TUIStateDI;
class TUIStateOBD;
class TUIStateTarvo;
class IManager;

class TExtraHints : public QObject {
public:
    // The first one made becomes the program-wide one (ExtraHints).
    explicit TExtraHints(QObject* AOwner = nullptr);
    ~TExtraHints() override;

    // AOwner's hint window "MainHTMLHint", made first when AOwner has none: white shading to a
    // light blue, at most 320 pixels wide, margins 6, shown for 10 s. One that exists is returned
    // as it is.
    THTMLHint* CreateHTMLHint(QObject* AOwner);
    bool Initialized() const { return FMainHTMLHint != nullptr; }
    THTMLHint* MainHTMLHint() const { return FMainHTMLHint; }

    // Once, after the modules exist: the long descriptions into the main module's and the OBD
    // module's UI variables, and the reference-delay table into the DI module's. A missing state
    // or variable is a set-up fault (EProgrammingError).
    void PrepareHints(TUIStateTarvo* Tarvo, TUIStateOBD* OBD, TUIStateDI* DI);
    // The hints rebuilt: the current language applied again through the controller.
    void LogicUpdateExtraHints(QObject* Sender);

    // The reference delays of the DI module (degrees per cylinder count), drawn in text.
    static QString DIRefDelayTable();

    IManager* FManager = nullptr;

private:
    QPointer<THTMLHint> FMainHTMLHint;
};

// The program-wide extra hints: the first made; cleared when that one is destroyed.
extern TExtraHints* ExtraHints;
