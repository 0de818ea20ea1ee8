// The program's main block: the start-up object builds everything in its fixed order.

#include "App.Startup.h"

int main(int argc, char* argv[]) {
    TOrvexApplication app(argc, argv);
    return RunProgram(app);
}
