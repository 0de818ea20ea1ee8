/*
 * Supplies this edition's contact data and draws its logos in code instead of loading image files.
 * ShowCompanyInfo shows the contact block and shrinks the logo area to the space above it; the
 * base class then fits the notebook pages to that area. LogoPicture paints a 240 x 156 picture for
 * each notebook page: a rounded gradient card, a flame shape, a word mark and, on every page but
 * 0, the application type's subtitle. LogoStretched tells the base which of these pictures fill
 * their panel instead of being scaled with a kept aspect ratio.
 */
#include "Win.PageStatusOrvexQuarn.h"

#include "Lib.Translate.h"
#include "RwNotebook.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The subtitle of each logo page, by application type (page 0: the default logo).
constexpr const char* LogoSubtitles[TPageStatus::LogoPageCount] = {"",
                                                                   "DI M48",
                                                                   "MPI M48",
                                                                   "MPI S24",
                                                                   "MPI M32 eco",
                                                                   "MPI M32M32 basic",
                                                                   "MPI M32M32 OBD",
                                                                   "MPI M32M32 expert",
                                                                   "DIESEL M48"};

}  // namespace

TPageStatusOrvexQuarn::TPageStatusOrvexQuarn(QObject* AOwner, bool AutoCreateView)
    : TPageStatus(AOwner, AutoCreateView) {}

void TPageStatusOrvexQuarn::ShowCompanyInfo() {
    PnlCompanyInfo->show();
    // The logo keeps the space above the contact data.
    PnlCompanyImage->setGeometry(PnlCompanyImage->x(), PnlCompanyImage->y(), PnlCompanyImage->width(),
                                 PnlCompanyInfo->y() - PnlCompanyImage->y());
    // The notebook follows the area at once, and FitLogos later resizes its pages to match.
    NtBCompanyLogo->setGeometry(PnlCompanyImage->rect());
    // The name and fax lines stay empty. The address line carries the maker's name and the
    // zip-code line the support mail.
    LblCompanyName->clear();
    LblCompanyFax->clear();
    LblCompanyAddress->setText(QLatin1String(MakerName));
    LblCompanyZipCode->setText(QLatin1String(SupportMail));
    LblCompanyPhone->setText(Translate("Technical support") + QStringLiteral(": ") +
                             QLatin1String(SupportPhone));
    LblCompanyHomePage->setText(QLatin1String(WebDomain));
}

bool TPageStatusOrvexQuarn::LogoStretched(int Index) const {
    // The seven types from DI M48 to MPI M32M32 expert fill their panel.
    return Index >= 1 && Index <= 7;
}

QPixmap TPageStatusOrvexQuarn::LogoPicture(int Index) const {
    // An index outside the notebook's pages gets an empty pixmap, which LoadLogo skips.
    if (Index < 0 || Index >= LogoPageCount) {
        return {};
    }
    // The picture has a fixed size, and LoadLogo stretches or scales it to the page.
    QPixmap picture(240, 156);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, picture.height());
    fill.setColorAt(0, QColor(233, 241, 250));
    fill.setColorAt(1, QColor(199, 216, 237));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(120, 150, 190), 2));
    painter.drawRoundedRect(QRectF(picture.rect()).adjusted(2, 2, -2, -2), 14, 14);
    // A flame over the word mark.
    QPainterPath flame;
    flame.moveTo(120, 18);
    flame.cubicTo(146, 42, 142, 60, 120, 70);
    flame.cubicTo(98, 60, 94, 42, 120, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 110, 200));
    painter.drawPath(flame);
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(QColor(30, 60, 110));
    painter.drawText(QRect(0, 72, picture.width(), 40), Qt::AlignCenter, QStringLiteral("ORVEX"));
    // Page 0's subtitle is empty, so the default logo has no subtitle line.
    const QString subtitle = QLatin1String(LogoSubtitles[Index]);
    if (!subtitle.isEmpty()) {
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(40, 110, 200));
        painter.drawText(QRect(0, 114, picture.width(), 26), Qt::AlignCenter, subtitle);
    }
    return picture;
}
