/*
 * Sets the main window's object name, title and starting size.
 */
#include "Win.FormMain.h"

TFormMainOrvex::TFormMainOrvex(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName(QStringLiteral("FormMainOrvex"));
    setWindowTitle(QStringLiteral("Orvex"));
    resize(1024, 700);
}
