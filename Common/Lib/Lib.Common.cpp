#include "Lib.Common.h"

TCommon* Common = nullptr;

TCommon::TCommon(QObject* Parent) : QObject(Parent) {
    if (Common) {
        throw EProgrammingError(QStringLiteral("TCommon already exists"));
    }
    Common = this;
}

TCommon::~TCommon() {
    if (Common == this) {
        Common = nullptr;
    }
}

// --- core, format settings, version texts

// --- parsing and formatting

// --- messages, questions, input boxes and task dialogs

// --- translation

// --- files and folders

// --- shell and processes

// --- OBD trouble-code texts

// --- stream scrambler
