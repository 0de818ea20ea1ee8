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

// The design: a 320 x 276 window, the picture over its full width above a strip of 36 pixels, the
// 80 x 24 Close button 8 pixels from its right edge and 6 from its bottom.
constexpr int KButtonStrip = 36;
constexpr int KButtonRight = 8;
constexpr int KButtonBottom = 6;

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
    ImgPicture->setScaledContents(true);
    LblError->resize(304, 20);
    LblError->setAlignment(Qt::AlignCenter);
    LblError->hide();
    AdvGwBClose->SetCaption(QStringLiteral("Close"));
    AdvGwBClose->resize(80, 24);
    resize(320, 276);
    LayoutControls();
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
    // Opened by the user as a form of its own: it takes the keys, so Esc closes it.
    window->activateWindow();
}

void TDlgPicture::resizeEvent(QResizeEvent* Event) {
    TDlgToolWindow::resizeEvent(Event);
    LayoutControls();
    // A drawing is drawn again at the new size rather than stretched.
    if (FDrawnChoice >= 0) {
        const QImage picture = DrawnPicture();
        if (!picture.isNull()) {
            ImgPicture->setPixmap(QPixmap::fromImage(picture));
        }
    }
}

void TDlgPicture::LayoutControls() {
    ImgPicture->setGeometry(0, 0, width(), std::max(0, height() - KButtonStrip));
    AdvGwBClose->move(width() - KButtonRight - AdvGwBClose->width(),
                      height() - KButtonBottom - AdvGwBClose->height());
    LblError->setGeometry(8, (ImgPicture->height() - LblError->height()) / 2, std::max(0, width() - 16),
                          LblError->height());
}

QImage TDlgPicture::DrawnPicture() const {
    if (!FCurrentParam || FDrawnChoice < 0) {
        return QImage();
    }
    return TImages::ChoicePicture(FCurrentParam->Name(),
                                  FCurrentParam->GetParamName(static_cast<std::uint8_t>(FDrawnChoice)),
                                  ImgPicture->size());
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
    FDrawnChoice = -1;
    QImage picture;
    // An installed picture first, then the program's own drawing of the choice.
    const auto drawn = [&] {
        if (part != QLatin1String("NO")) {
            FDrawnChoice = value;
            picture = DrawnPicture();
            if (picture.isNull()) {
                FDrawnChoice = -1;
            }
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
