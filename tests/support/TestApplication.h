#pragma once
// The program's application object for a test process: made once, under the given program name
// and with the given command-line arguments after it, with Qt's test paths so no user's settings
// are touched.

#include "App.Startup.h"

#include <QStandardPaths>
#include <initializer_list>
#include <string>
#include <vector>

inline TOrvexApplication& TestApplication(const char* Name,
                                          std::initializer_list<const char*> Arguments = {}) {
    static std::vector<std::string> words = [&] {
        std::vector<std::string> all{Name};
        all.insert(all.end(), Arguments.begin(), Arguments.end());
        return all;
    }();
    static std::vector<char*> argv = [] {
        std::vector<char*> pointers;
        for (std::string& word : words) {
            pointers.push_back(word.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }();
    static int argc = static_cast<int>(words.size());
    static TOrvexApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        // No test reaches the maker's update service; the update tests run their own.
        TStartup::WithoutWebUpdater = true;
        return new TOrvexApplication(argc, argv.data());
    }();
    return *app;
}
