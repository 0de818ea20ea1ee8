#include "Win.DlgPicture.h"

#include "AdvGlowButton.h"
#include "App.Custom.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>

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
    // A window of its own with a frame and the choice as its title, beside the activator and above
    // the program's window (drawn into the page, its empty parts let the page show through).
    window->SetDialogBorder(true);
    window->SetPosition(poOwnPlacement);
    window->AttachToActivator(Activator);
    window->setAutoFillBackground(true);
    if (auto* control = qobject_cast<QWidget*>(Activator)) {
        window->setParent(control->window(), Qt::Tool);
        QPoint at = control->mapToGlobal(QPoint(control->width() + 8, 0));
        if (const QScreen* screen = control->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - window->width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - window->height())));
        }
        window->move(at);
    }
    window->show();
}

bool TDlgPicture::LoadPicture(QImage& Picture, const QString& NamePart) {
    FTriedPictureNames << NamePart;
    return TCommonUi::LoadNeutralImage(Picture, NamePart, QStringLiteral(".jpg"));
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
    FTriedPictureNames.clear();
    QImage picture;
    // An installed picture first, then the program's own drawing of the choice.
    const auto drawn = [&] {
        if (part != QLatin1String("NO") && FCurrentParam) {
            picture = TImages::ChoicePicture(FCurrentParam->Name(),
                                             FCurrentParam->GetParamName(static_cast<std::uint8_t>(value)),
                                             ImgPicture->size());
        }
        return !picture.isNull();
    };
    if (LoadPicture(picture, FLastPictureName) || drawn() || LoadPicture(picture, QStringLiteral("NO"))) {
        ImgPicture->setPixmap(QPixmap::fromImage(picture));
    } else {
        ImgPicture->clear();
        LblError->show();
    }
}
