/*
 * Helpers shared by the OBD pages, all free functions with no state of their own. They draw the
 * check-engine pixmap at run time, build the hidden connection-status panel, colour a page panel
 * from the styles, and create labels and check boxes at absolute positions. They also bind the
 * corrections type and the inverted-corrections box together with their warning panels. Each
 * builder gives the new widget its parent and object name, so pages and bindings can find it later
 * with findChild.
 */
#include "Win.ObdPageParts.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Modules.OBD.Data.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace ObdPageParts {

// Draws a 36 x 36 transparent pixmap: a rounded lamp body with a small tab on top and the bold
// word "CHECK" centred on the body.
QPixmap CheckEnginePicture(int ImageIndex) {
    QPixmap picture(36, 36);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Index 1 gives the lit amber lamp; every other value, out-of-range ones included, gives the
    // unlit grey one.
    const QColor lamp = ImageIndex == 1 ? QColor(0xFF, 0xA0, 0x00) : QColor(0x60, 0x60, 0x60);
    // The outline is the fill colour darkened by darker(150), so it follows the lit or unlit
    // state.
    painter.setPen(QPen(lamp.darker(150), 2));
    painter.setBrush(lamp);
    painter.drawRoundedRect(QRectF(3, 9, 30, 18), 4, 4);
    painter.drawRect(QRectF(12, 5, 12, 4));
    painter.setPen(QPen(Qt::black));
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(3, 9, 30, 18), Qt::AlignCenter, QStringLiteral("CHECK"));
    return picture;
}

TAdvSmoothPanel* CreateStatusPanel(QWidget* Parent, int Left, int Top, int Width, int Height) {
    auto* panel = new TAdvSmoothPanel(Parent);
    panel->setObjectName(QStringLiteral("AdvPanelOBDStatus"));
    panel->setGeometry(Left, Top, Width, Height);
    panel->SetCaptionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* label = new TAdvSmoothLabel(panel);
    label->setObjectName(QStringLiteral("AdvLblOBDStatus"));
    // Geometry worked for the auto-clear page's call, Width 396 and Height 120. The label is at
    // (8, 40), 320 x 60, and ends at x 328. The image and the progress indicator both fill the 60
    // x 60 square at (328, 40).
    label->setGeometry(8, Height / 3, Width - 16 - Height / 2, Height / 2);
    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("ImgOBDStatus"));
    image->setGeometry(Width - 8 - Height / 2, Height / 3, Height / 2, Height / 2);
    // QIcon::fromTheme gives a null icon when the current theme has no such icon, and the image is
    // then empty; it is hidden anyway until it is shown.
    image->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning")).pixmap(Height / 2));
    image->setScaledContents(true);
    image->hide();
    auto* progress = new TAdvCircularProgress(panel);
    progress->setObjectName(QStringLiteral("AdvCirOBDStatus"));
    progress->setGeometry(Width - 8 - Height / 2, Height / 3, Height / 2, Height / 2);
    progress->hide();
    // The panel, image and progress are all created hidden; per the declaration, the panel's
    // visibility flag shows it.
    panel->hide();
    return panel;
}

void ApplyPageColor(QWidget* PnlPage) {
    // Without styles the panel keeps its colour.
    if (::Styles) {
        TBaseView::SetPanelColor(PnlPage, ::Styles->CustomWindowColor());
    }
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
              int Height) {
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Left, Top, Width, Height);
    return label;
}

QLabel* ValuePanel(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
                   int Height) {
    // Built on Label, then framed as a sunken panel with centred text.
    QLabel* label = Label(Parent, Name, Caption, Left, Top, Width, Height);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QCheckBox* CheckBox(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
                    int Height) {
    auto* box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    box->setGeometry(Left, Top, Width, Height);
    return box;
}

QWidget* BindCorrectionsTypeAndInversion(TUIStateOBD* Ui, QWidget* Page, TAdvGlowButton* GwBType,
                                         QCheckBox* ChBInverted, const QString& Category) {
    // Both check-box and button bindings carry bdInvalidateOsaTables, and both use the caller's
    // Category, so a page can unbind them together.
    Binder
        ->Bind(Ui->FOBDCorrectionsType, GwBType, QStringLiteral("Caption"),
               {boReadWrite, boOneBased, boIndexMenu}, QString(), Category)
        ->SetMenuStringArray(
            {QStringLiteral("Standard"), QStringLiteral("Divided by 4"), QStringLiteral("Fiat")})
        ->AddDetails({bdInvalidateOsaTables});
    Binder
        ->Bind(Ui->FOBDConfig_1_EE_isCorrectionsInverted, ChBInverted, QStringLiteral("Checked"),
               {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), Category)
        ->AddDetails({bdInvalidateOsaTables});
    // Found by name under Page, so the panel must already exist there. If it is missing, the
    // pointer is null and is both bound and returned as null.
    QWidget* invertedPanel = Page->findChild<QWidget*>(QStringLiteral("PnlOBDCorrectionsInverted"));
    Binder->BindReadOnly(Ui->FOBDConfig_1_EE_isCorrectionsInverted, invertedPanel,
                         BindingUtils->Handler(&TBindingUtils::PanelWarnOptionEnabled), Category);
    // The type's warning panel is looked up inline and not returned; only the inverted panel goes
    // back to the caller.
    Binder->BindReadOnly(Ui->FOBDCorrectionsType,
                         Page->findChild<QWidget*>(QStringLiteral("PnlOBDCorrectionsType")),
                         BindingUtils->Handler(&TBindingUtils::PanelWarnParamNotStandard), Category);
    return invertedPanel;
}

}  // namespace ObdPageParts
