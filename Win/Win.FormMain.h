#pragma once
// The program's main window.

#include <QMainWindow>

class TFormMainOrvex : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainOrvex(QWidget* Parent = nullptr);
};
