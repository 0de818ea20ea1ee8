#pragma once
// The program's application object for a test process: made once, under the given program name,
// with Qt's test paths so no user's settings are touched.

#include "App.Startup.h"

#include <QStandardPaths>
#include <string>

inline TOrvexApplication& TestApplication(const char* Name) {
    static int argc = 1;
    static std::string name(Name);
    static char* argv[] = {name.data(), nullptr};
    static TOrvexApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new TOrvexApplication(argc, argv);
    }();
    return *app;
}
