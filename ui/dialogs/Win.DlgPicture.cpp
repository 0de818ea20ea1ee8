#include "Win.DlgPicture.h"

#include "AdvGlowButton.h"
#include "App.Custom.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

namespace {

QPointer<TDlgPicture> GDlgPicture;

}  // namespace

QString PictureFileNamePart(const QString& RawName) {
    QString name = RawName;
    // QString::replace works left to right without looking at its own output: one pass each.
    name.replace(QLatin1Char(':'), QLatin1Char(' '));
    name.replace(QLatin1Char(','), QLatin1Char(' '));
    name.replace(QLatin1Char('/'), QLatin1Char(' '));
    name.replace(QLatin1String("  "), QLatin1String(" "));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

TDlgPicture::TDlgPicture(QWidget* AOwner)
    : TDlgToolWindow(AOwner),
      ImgPicture(new QLabel(this)),
      LblError(new QLabel(QStringLiteral("Error while loading picture"), this)),
      AdvGwBClose(new TAdvGlowButton(this)) {
    setObjectName(QStringLiteral("DlgPicture"));
    ImgPicture->setObjectName(QStringLiteral("ImgPicture"));
    LblError->setObjectName(QStringLiteral("LblError"));
    AdvGwBClose->setObjectName(QStringLiteral("AdvGwBClose"));
    resize(320, 276);
    ImgPicture->setGeometry(0, 0, 320, 240);
    ImgPicture->setScaledContents(true);
    LblError->setGeometry(8, 100, 304, 20);
    LblError->setAlignment(Qt::AlignCenter);
    LblError->hide();
    AdvGwBClose->SetCaption(QStringLiteral("Close"));
    AdvGwBClose->setGeometry(232, 246, 80, 24);
    AdvGwBClose->OnClick = [this](TAdvGlowButton*) {
        if (ViewSwitcher) {
            ViewSwitcher->CloseToolWindow(this, false);
        }
    };
}

TDlgPicture::~TDlgPicture() {
    if (Binder) {
        Binder->Unbind(ImgPicture);
    }
}

TDlgPicture* TDlgPicture::Instance() {
    return GDlgPicture.data();
}

void TDlgPicture::ShowPicture(TCustomParam<std::uint8_t>* Param, QObject* Activator) {
    if (!BeforeShowToolWindow(Activator)) {
        return;
    }
    if (GDlgPicture && ViewSwitcher) {
        ViewSwitcher->CloseToolWindow(GDlgPicture.data(), true);
    }
    delete GDlgPicture.data();
    auto* window = new TDlgPicture;
    GDlgPicture = window;
    if (Common) {
        Common->Translate(window);
    }
    window->FCurrentParam = Param;
    if (Binder && Param && Param->FVariable) {
        Binder->BindReadOnly(Param->FVariable, window->ImgPicture,
                             [window](const TVariableChange& Change) { window->PictureChanged(Change); });
        Binder->ForceUpdateControl(window->ImgPicture);
    }
    window->AttachToActivator(Activator);
    window->show();
}

void TDlgPicture::PictureChanged(const TVariableChange& Change) {
    LblError->hide();
    QString part;
    const int value = Change.Variable ? Change.Variable->IntValue() : -1;
    if (FCurrentParam && value >= 0 && value <= 255 &&
        FCurrentParam->IsParamAvailable(static_cast<std::uint8_t>(value))) {
        const QString name = FCurrentParam->GetRawParamName(static_cast<std::uint8_t>(value));
        setWindowTitle(::Translate(name));
        part = PictureFileNamePart(name);
    } else {
        setWindowTitle(::Translate("Unknown"));
        part = QStringLiteral("NO");
    }
    FLastPictureName = QStringLiteral("_") + part;
    QImage picture;
    if (TCommonUi::LoadNeutralImage(picture, FLastPictureName, QStringLiteral(".jpg")) ||
        TCommonUi::LoadNeutralImage(picture, QStringLiteral("_NO"), QStringLiteral(".jpg"))) {
        ImgPicture->setPixmap(QPixmap::fromImage(picture));
    } else {
        ImgPicture->clear();
        LblError->show();
    }
}
