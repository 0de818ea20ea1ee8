#pragma once
// The edition's splash screen: the edition's banner picture (drawn by the program) and the
// window-text colour for the product and copyright lines. InstallEditionSplashScreen registers it
// as the splash class and hands the common services its show procedure (the program's main block
// calls it before anything else).

#include "Win.BaseSplashScreen.h"

class TSplashScreenOrvexQuarn : public TBaseSplashScreen {
    Q_OBJECT
public:
    TSplashScreenOrvexQuarn();

    // The banner picture, 800 x 400 with transparency.
    static QPixmap BannerPicture();
};

void InstallEditionSplashScreen();
