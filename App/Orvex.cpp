// The program's main block.

#include "Win.FormMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TFormMainOrvex mainForm;
    mainForm.show();
    return app.exec();
}
