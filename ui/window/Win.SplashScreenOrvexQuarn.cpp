#include "Win.SplashScreenOrvexQuarn.h"

#include "AdvSmoothPanel.h"
#include "Lib.VclCommon.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

TSplashScreenOrvexQuarn::TSplashScreenOrvexQuarn() {
    setObjectName(QStringLiteral("SplashScreenOrvexQuarn"));
    auto* picture = new QLabel(AdvSmPnlBanner);
    picture->setObjectName(QStringLiteral("ImgBanner"));
    picture->setGeometry(AdvSmPnlBanner->rect());
    picture->setPixmap(BannerPicture());
    // Lowered so the panel's other children stay drawn on top of the picture.
    picture->lower();
    for (QLabel* label : {LblProduct, LblCopyright}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
        label->setPalette(palette);
    }
}

QPixmap TSplashScreenOrvexQuarn::BannerPicture() {
    QPixmap banner(800, 400);
    // Transparent fill lets the panel show through outside the painted shapes.
    banner.fill(Qt::transparent);
    QPainter painter(&banner);
    painter.setRenderHint(QPainter::Antialiasing);
    // A road running into the distance under the word mark.
    QPainterPath road;
    // A trapezoid 460 px wide at the bottom edge narrowing to 40 px at y = 170 gives the
    // perspective.
    road.moveTo(60, 400);
    road.lineTo(330, 170);
    road.lineTo(370, 170);
    road.lineTo(520, 400);
    road.closeSubpath();
    // The gradient spans the road's own top and bottom, growing more opaque towards the viewer.
    QLinearGradient asphalt(0, 170, 0, 400);
    asphalt.setColorAt(0, QColor(150, 170, 200, 120));
    asphalt.setColorAt(1, QColor(70, 90, 130, 200));
    painter.fillPath(road, asphalt);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::DashLine));
    painter.drawLine(QPointF(350, 175), QPointF(300, 400));
    // A blue flame.
    QPainterPath flame;
    // Two mirrored curves about x = 110 run from the tip at y = 60 to the base at y = 185.
    flame.moveTo(110, 60);
    flame.cubicTo(170, 110, 160, 160, 110, 185);
    flame.cubicTo(60, 160, 50, 110, 110, 60);
    QLinearGradient blue(0, 60, 0, 185);
    blue.setColorAt(0, QColor(120, 190, 255));
    blue.setColorAt(1, QColor(20, 80, 190));
    painter.fillPath(flame, blue);
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(QColor(30, 60, 110));
    painter.drawText(QRect(180, 80, 420, 100), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ORVEX"));
    font.setPixelSize(20);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(186, 175, 500, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("LPG / CNG gas-injection service"));
    return banner;
}

void InstallEditionSplashScreen() {
    // Each call builds a new instance and hands it to the caller.
    TBaseSplashScreen::CustomSplashScreenClass = []() -> TBaseSplashScreen* {
        return new TSplashScreenOrvexQuarn;
    };
    TVclCommon::SetSplashScreenProc([](const QString& Product, const QString& Copyright) {
        TBaseSplashScreen::ShowSplashScreen(Product, Copyright);
    });
}
