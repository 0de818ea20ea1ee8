// A picture of the program's main window: the whole program starts as usual, its window is given
// the client size asked for, and once the rescaling after that size has run, the window is saved
// as a PNG and the program closes. For review and the README; not part of the program.
//   orvex_mainwindow_shot --size 1016x529 --shot main.png

#include "App.Startup.h"
#include "Win.FormMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

int main(int argc, char* argv[]) {
    TOrvexApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("size"), QStringLiteral("Client size WxH."), QStringLiteral("size")});
    parser.addOption({QStringLiteral("shot"), QStringLiteral("PNG file to write."), QStringLiteral("file")});
    parser.process(app);
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize target(size.value(0).toInt(), size.value(1).toInt());
    const QString shot = parser.value(QStringLiteral("shot"));
    bool saved = false;
    // The build tree is no complete installation: start anyway.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = QApplication::activeModalWidget();
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        auto* yes = box ? box->findChild<QPushButton*>(QStringLiteral("Yes")) : nullptr;
        if (text && yes &&
            text->text().startsWith(QLatin1String("The following components could not be found:"))) {
            yes->click();
        }
    });
    answer.start(20);
    const int result = RunProgram(app, [&](TFormMainOrvex* Form) {
        Form->move(0, 0);
        if (target.isValid()) {
            Form->resize(target);
        }
        // The delayed rescaling runs some 120 ms after the last size change.
        QTimer::singleShot(1500, Form, [&, Form] {
            saved = !shot.isEmpty() && Form->grab().save(shot);
            Form->close();
        });
    });
    return result == 0 && saved ? 0 : 1;
}
