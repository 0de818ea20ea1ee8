#pragma once
// TCommon: the program-wide utility object. Exactly one instance, created by the start-up object
// among the first application-wide objects and reached through the global `Common` until the
// program ends. Its services are grouped below by area; widget-facing services live in the UI
// library, since the core never includes a widget header.

#include "Lib.Types.h"

#include <QObject>
#include <QString>

class TCommon : public QObject {
    Q_OBJECT
public:
    explicit TCommon(QObject* Parent = nullptr);
    ~TCommon() override;

    // --- core, format settings, version texts

    // --- parsing and formatting

    // --- messages, questions, input boxes and task dialogs

    // --- translation

    // --- files and folders

    // --- shell and processes

    // --- OBD trouble-code texts

    // --- stream scrambler

private:
    // --- core fields

    // --- messages fields

    // --- translation fields

    // --- files and shell fields

    // --- further fields
};

// The one instance; set by its constructor, cleared by its destructor.
extern TCommon* Common;
