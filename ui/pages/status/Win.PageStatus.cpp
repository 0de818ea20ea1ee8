/*
 * Builds the status page with fixed coordinates at a design size of 796 x 402. It holds a grid of
 * task buttons bound to controller actions, a sunken panel of version lines, and a contact box
 * whose logo notebook has one page per application type. AfterConstruction calls the virtual
 * ShowCompanyInfo, fits the logo pages to the notebook and loads the visible logo; the other logos
 * are loaded when their page is first shown. Labels marked with the AutoSize property resize
 * themselves on a font change through the page's event filter, and again on retranslation. The
 * version lines refresh when the page becomes active, and the logo page follows the application
 * type.
 */
#include "Win.PageStatus.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "ImageList.h"
#include "Lib.Common.h"
#include "Lib.Images.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexMenus.h"
#include "Modules.Types.h"
#include "RActions.h"
#include "RwNotebook.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

// Every label made here is marked AutoSize. The constructor later hooks each such label into the
// font-change filter, and RetranslateUI fits them again.
QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top) {
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(QLatin1String(Name));
    label->move(Left, Top);
    label->setProperty("AutoSize", true);
    label->adjustSize();
    return label;
}

// The contact lines stand 13 px apart: a font of 11 px keeps them apart and the longest line inside
// the box, whatever font the window gives its pages.
constexpr int KContactFontPixels = 11;

// A value line: wide enough for the longest version text.
QLabel* ValueLabel(QWidget* Parent, const char* Name, int Left, int Top) {
    // UpdateVersionInfo replaces the placeholder text. The fixed 600 px width holds long texts,
    // because the constructor clears AutoSize on these labels.
    QLabel* label = Label(Parent, Name, QStringLiteral("..."), Left, Top);
    label->resize(600, 18);
    return label;
}

QFrame* LoweredPanel(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* panel = new QFrame(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(Left, Top, Width, Height);
    return panel;
}

QToolButton* ActionButton(QWidget* Parent, const char* Name, const char* Action, int Height) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->resize(256, Height);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Buttons taller than 40 px, the 80 px task buttons, get 48 px icons; the 27 px button gets 16
    // px icons.
    button->setIconSize(Height > 40 ? QSize(48, 48) : QSize(16, 16));
    // Caption, picture, enabling and visibility follow the action.
    if (TAction* action = OrvexControllerVcl ? OrvexControllerVcl->Action(Action) : nullptr) {
        button->setDefaultAction(action);
        // Visibility is copied from the action now and again on each changed signal of the action,
        // so a hidden action hides its button.
        button->setVisible(action->isVisible());
        QObject::connect(action, &QAction::changed, button,
                         [button, action] { button->setVisible(action->isVisible()); });
    }
    return button;
}

// Places a control in the middle of a cell of the grid panel.
void PlaceInCell(QWidget* Control, const QRect& Cell) {
    // Example: a 256 x 80 button in the first cell of PlaceActionButtons, 266 x 102, lands at left
    // + 5 and top + 11.
    Control->move(Cell.left() + (Cell.width() - Control->width()) / 2,
                  Cell.top() + (Cell.height() - Control->height()) / 2);
}

}  // namespace

TPageStatus::TPageStatus(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), PnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageStatus"));
    setWindowTitle(QStringLiteral("PageStatus"));
    PnlPage->setObjectName(QStringLiteral("PnlPage"));
    // Absolute layout: every child below is placed for this design size.
    PnlPage->setGeometry(0, 0, 796, 402);
    PnlPage->setAutoFillBackground(true);
    PnlPage->setBackgroundRole(QPalette::Base);

    // --- the task buttons: two columns of 50 %, rows of 39.8, 40.0 and 20.2 % of the height
    GdPActions = new QWidget(PnlPage);
    GdPActions->setObjectName(QStringLiteral("GdPActions"));
    GdPActions->setGeometry(4, 8, 533, 257);
    BtBAction1 = ActionButton(GdPActions, "BtBAction1", "ActQuickAutoSetup", 80);
    BtBAction2 = ActionButton(GdPActions, "BtBAction2", "ActQuickDiagnosticOtherTests", 80);
    BtBAction3 = ActionButton(GdPActions, "BtBAction3", "ActQuickConfigBasic", 80);
    BtBAction4 = ActionButton(GdPActions, "BtBAction4", "ActQuickModel", 80);
    BtBAction5 = ActionButton(GdPActions, "BtBAction5", "ActQuickManuals", 27);
    AdvGwBConnectionSchemas = new TAdvGlowButton(GdPActions);
    AdvGwBConnectionSchemas->setObjectName(QStringLiteral("AdvGwBConnectionSchemas"));
    AdvGwBConnectionSchemas->resize(256, 27);
    AdvGwBConnectionSchemas->SetCaption(QStringLiteral("Connection schemas"));
    AdvGwBConnectionSchemas->setToolTip(QStringLiteral("Connection schemas"));
    // Without the image list the button has no picture. Without the menus module it keeps its
    // drop-down arrow but has no menu.
    if (Images) {
        AdvGwBConnectionSchemas->SetPicture(Images->ActionsLarge()->Icon(aiSchemas));
    }
    AdvGwBConnectionSchemas->SetDropDownButton(true);
    AdvGwBConnectionSchemas->SetDropDownSplit(false);
    if (OrvexMenus) {
        AdvGwBConnectionSchemas->SetDropDownMenu(OrvexMenus->Menu(QStringLiteral("AdvPopMnManuals")));
    }
    // This runs only after all six buttons exist, because PlaceActionButtons moves each of them.
    PlaceActionButtons();

    // --- versions
    PnlVersionInfo = LoweredPanel(PnlPage, "PnlVersionInfo", 8, 284, 780, 110);
    LblProgramVersion = Label(PnlVersionInfo, "LblProgramVersion", QStringLiteral("Program version:"), 12, 8);
    // On each Enter event the filter sets this label's tooltip to the controller's last loaded
    // files.
    LblProgramVersion->installEventFilter(this);
    LblSoftVer = ValueLabel(PnlVersionInfo, "LblSoftVer", 168, 8);
    LblGasEcuVersion = Label(PnlVersionInfo, "LblGasEcuVersion", QStringLiteral("Gas ECU version:"), 12, 30);
    LblFirmAppVer = ValueLabel(PnlVersionInfo, "LblFirmAppVer", 168, 30);
    LblFirmBootVer = ValueLabel(PnlVersionInfo, "LblFirmBootVer", 168, 50);
    LblFirmInfo = ValueLabel(PnlVersionInfo, "LblFirmInfo", 168, 70);
    LblFirmInfoExtd = ValueLabel(PnlVersionInfo, "LblFirmInfoExtd", 168, 90);
    for (QLabel* label : {LblSoftVer, LblFirmAppVer, LblFirmBootVer, LblFirmInfo, LblFirmInfoExtd}) {
        // The value labels keep their fixed width, so the font-change filter and RetranslateUI
        // leave them alone.
        label->setProperty("AutoSize", false);
    }

    // --- the contact box: the logo above, the contact data below (hidden until filled)
    PnlCompany = LoweredPanel(PnlPage, "PnlCompany", 543, 19, 245, 255);
    PnlCompanyInfo = new QWidget(PnlCompany);
    PnlCompanyInfo->setObjectName(QStringLiteral("PnlCompanyInfo"));
    // The contact block sits at the bottom of the 255 px box, inside its 1 px frame: top = 255 - 1
    // - 95 = 159.
    PnlCompanyInfo->setGeometry(1, 255 - 1 - 95, 243, 95);
    // It stays hidden until an edition's ShowCompanyInfo shows it. Until then the logo area covers
    // the whole box.
    PnlCompanyInfo->hide();
    LblCompanyName = Label(PnlCompanyInfo, "LblCompanyName", QStringLiteral(".Name"), 12, 4);
    LblCompanyAddress = Label(PnlCompanyInfo, "LblCompanyAddress", QStringLiteral(".Address"), 12, 17);
    LblCompanyZipCode = Label(PnlCompanyInfo, "LblCompanyZipCode", QStringLiteral(".ZipCode"), 12, 30);
    LblCompanyPhone = Label(PnlCompanyInfo, "LblCompanyPhone", QStringLiteral(".Phone"), 12, 43);
    LblCompanyFax = Label(PnlCompanyInfo, "LblCompanyFax", QStringLiteral(".Fax"), 12, 56);
    LblCompanyHomePage = Label(PnlCompanyInfo, "LblCompanyHomePage", QStringLiteral(".HomePage"), 12, 69);
    for (QLabel* label : {LblCompanyName, LblCompanyAddress, LblCompanyZipCode, LblCompanyPhone,
                          LblCompanyFax, LblCompanyHomePage}) {
        QFont font = label->font();
        font.setPixelSize(KContactFontPixels);
        label->setFont(font);
        // As wide as the box: the window's resize helper scales the font further than the width.
        label->setProperty("AutoSize", false);
        // The width runs from the label's left edge to 2 px short of the box: 243 - 12 - 2 = 229
        // px.
        label->resize(PnlCompanyInfo->width() - label->x() - 2, label->sizeHint().height());
    }
    {
        QFont font = LblCompanyHomePage->font();
        font.setUnderline(true);
        LblCompanyHomePage->setFont(font);
        QPalette palette = LblCompanyHomePage->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(clBlue));
        LblCompanyHomePage->setPalette(palette);
        LblCompanyHomePage->setCursor(Qt::PointingHandCursor);
        // A mouse release on this label opens its text as a web address (see
        // LblCompanyHomePageClick).
        LblCompanyHomePage->installEventFilter(this);
    }
    PnlCompanyImage = new QWidget(PnlCompany);
    PnlCompanyImage->setObjectName(QStringLiteral("PnlCompanyImage"));
    PnlCompanyImage->setGeometry(1, 1, 243, 253);
    NtBCompanyLogo = new TRWNotebook(PnlCompanyImage);
    NtBCompanyLogo->setObjectName(QStringLiteral("NtBCompanyLogo"));
    NtBCompanyLogo->setGeometry(PnlCompanyImage->rect());
    // Each page holds a panel, a smooth panel and a picture label. Their names carry the page
    // index as a suffix, so FitLogos and LoadLogo find them by name.
    for (int i = 0; i < LogoPageCount; ++i) {
        TRWPage* page = NtBCompanyLogo->AppendPage(QString());
        const QString suffix = QString::number(i);
        auto* panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("PnlLogo") + suffix);
        panel->setGeometry(page->rect());
        panel->setProperty("Align", QStringLiteral("client"));
        auto* smooth = new TAdvSmoothPanel(panel);
        smooth->setObjectName(QStringLiteral("AdvSmPnlLogo") + suffix);
        TGDIPFill fill = smooth->Fill();
        // With no fill colour and no border, the smooth panel adds nothing of its own behind the
        // logo.
        fill.Color = clNone;
        fill.BorderWidth = 0;
        smooth->SetFill(fill);
        smooth->setGeometry(panel->rect());
        auto* picture = new QLabel(smooth);
        picture->setObjectName(QStringLiteral("ImgLogo") + suffix);
        picture->setAlignment(Qt::AlignCenter);
        picture->setGeometry(smooth->rect());
    }
    // The page starts on the default logo until UpdateGUIToHardware picks the type's page.
    NtBCompanyLogo->SetPageIndex(0);
    // Labels sized to their text follow the window's font.
    for (QLabel* label : PnlPage->findChildren<QLabel*>()) {
        if (label->property("AutoSize").toBool()) {
            label->installEventFilter(this);
        }
    }
}

void TPageStatus::FitLogos() {
    // The logo pages follow the notebook, which the contact data may have made lower.
    for (int i = 0; i < NtBCompanyLogo->PageCount(); ++i) {
        const QRect area(QPoint(0, 0), NtBCompanyLogo->size());
        const QString suffix = QString::number(i);
        for (const QString& name :
             {QStringLiteral("PnlLogo"), QStringLiteral("AdvSmPnlLogo"), QStringLiteral("ImgLogo")}) {
            // If a page lacks one of its named parts, the other parts are still fitted.
            if (auto* part = NtBCompanyLogo->findChild<QWidget*>(name + suffix)) {
                part->setGeometry(area);
            }
        }
    }
}

void TPageStatus::PlaceActionButtons() {
    const int w = GdPActions->width();
    const int h = GdPActions->height();
    const int half = w / 2;
    // For the 257 px grid the rows are 102, 102 and 51 px high. Truncation leaves 2 px unused at
    // the bottom, and the columns are 266 and 267 px.
    const int row0 = int(h * 0.398);
    const int row1 = int(h * 0.400);
    const int row2 = int(h * 0.202);
    const QRect cells[3][2] = {
        {QRect(0, 0, half, row0), QRect(half, 0, w - half, row0)},
        {QRect(0, row0, half, row1), QRect(half, row0, w - half, row1)},
        {QRect(0, row0 + row1, half, row2), QRect(half, row0 + row1, w - half, row2)},
    };
    PlaceInCell(BtBAction1, cells[0][0]);
    PlaceInCell(BtBAction2, cells[0][1]);
    PlaceInCell(BtBAction3, cells[1][0]);
    PlaceInCell(BtBAction4, cells[1][1]);
    PlaceInCell(BtBAction5, cells[2][0]);
    PlaceInCell(AdvGwBConnectionSchemas, cells[2][1]);
}

// The order matters. ShowCompanyInfo may make the notebook lower, FitLogos resizes the pages to
// it, and LoadLogos then records the fitted size as the scaling target.
void TPageStatus::AfterConstruction() {
    ShowCompanyInfo();
    FitLogos();
    LoadLogos();
    TBaseView::AfterConstruction();
}

// The base edition has no logos. An empty pixmap makes LoadLogo leave the page blank.
QPixmap TPageStatus::LogoPicture(int) const {
    return {};
}

bool TPageStatus::LogoStretched(int) const {
    return false;
}

void TPageStatus::LoadLogos() {
    // Scaled to the pages' size now, as the logos shown later were before.
    if (auto* first = NtBCompanyLogo->findChild<QLabel*>(QStringLiteral("ImgLogo0"))) {
        // All pages share one size, so page 0's picture label gives the scaling target. If that
        // label is missing, FLogoSize keeps its previous value.
        FLogoSize = first->size();
    }
    // Each page change loads the logo of the page now shown.
    NtBCompanyLogo->OnPageChanged = [this](QObject*) { LoadLogo(NtBCompanyLogo->PageIndex()); };
    LoadLogo(NtBCompanyLogo->PageIndex());
}

void TPageStatus::LoadLogo(int Index) {
    auto* picture = NtBCompanyLogo->findChild<QLabel*>(QStringLiteral("ImgLogo") + QString::number(Index));
    // A page that already holds a picture is skipped, so each logo is drawn at most once. A
    // missing label is ignored.
    if (!picture || !picture->pixmap().isNull()) {
        return;
    }
    const QPixmap logo = LogoPicture(Index);
    if (logo.isNull()) {
        return;
    }
    // Stretched logos are handed over at full size and the label scales them to fill itself. Other
    // logos are scaled once to FLogoSize, keeping their aspect ratio, and centred.
    picture->setScaledContents(LogoStretched(Index));
    picture->setPixmap(
        LogoStretched(Index) ? logo : logo.scaled(FLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TPageStatus::ShowCompanyInfo() {
    // AfterConstruction and RetranslateUI both call this, so without an override both end in this
    // exception.
    throw EProgrammingError(QStringLiteral(
        "ShowCompanyInfo method does not have a default implementation. Please implement it in "
        "derived PageStatus class."));
}

void TPageStatus::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    SetPanelColor(PnlPage, Styles->CustomWindowColor());
}

void TPageStatus::RetranslateUI() {
    UpdateVersionInfo();
    // The contact data is written again so its texts take the new language.
    ShowCompanyInfo();
    // Labels sized to their text follow the translated one.
    for (QLabel* label : PnlPage->findChildren<QLabel*>()) {
        if (label->property("AutoSize").toBool()) {
            label->adjustSize();
        }
    }
}

void TPageStatus::PrepareProductInfo(TProductInfoArray& Info) const {
    if (OrvexController) {
        OrvexController->PrepareProductInfo(Info);
    }
}

int TPageStatus::ApplicationTypeOrdinal() const {
    // Without a controller the type is 0, which shows the default logo.
    return OrvexController ? int(OrvexController->GetViewModeBasedOnAction()) : 0;
}

void TPageStatus::UpdateGUIToHardware() {
    const int type = ApplicationTypeOrdinal();
    // An ordinal outside 0 .. 8 falls back to page 0: ordinal 12 shows page 0.
    NtBCompanyLogo->SetPageIndex(type >= 0 && type < NtBCompanyLogo->PageCount() ? type : 0);
}

void TPageStatus::UpdateUI(bool ViewActive) {
    if (ViewActive) {
        // The version lines are read only while the page is active.
        UpdateVersionInfo();
    }
}

void TPageStatus::UpdateVersionInfo() {
    TProductInfoArray info;
    // Without a controller PrepareProductInfo leaves the array as it was constructed.
    PrepareProductInfo(info);
    LblSoftVer->setText(info[piSoftVer].Text);
    LblSoftVer->setToolTip(info[piSoftVer].Text);
    LblFirmAppVer->setText(info[piFirmAppVer].Text);
    QPalette palette = LblFirmBootVer->palette();
    // Only the boot version line takes its colour from the product info.
    palette.setColor(QPalette::WindowText, ColorToQColor(info[piFirmBootVer].Color));
    LblFirmBootVer->setPalette(palette);
    LblFirmBootVer->setText(info[piFirmBootVer].Text);
    LblFirmInfo->setText(info[piFirmInfo].Text);
    LblFirmInfoExtd->setText(info[piFirmInfoExtd].Text);
}

bool TPageStatus::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        if (auto* label = qobject_cast<QLabel*>(Watched); label && label->property("AutoSize").toBool()) {
            // The label takes the new font first; its size hint follows only then.
            const bool handled = static_cast<QObject*>(label)->event(Event);
            label->adjustSize();
            return handled;
        }
    }
    // Other events from these two labels still go on to the base filter.
    if (Watched == LblProgramVersion && Event->type() == QEvent::Enter) {
        LblProgramVersionMouseEnter();
    } else if (Watched == LblCompanyHomePage && Event->type() == QEvent::MouseButtonRelease) {
        LblCompanyHomePageClick();
    }
    return TBaseView::eventFilter(Watched, Event);
}

void TPageStatus::LblProgramVersionMouseEnter() {
    if (OrvexControllerVcl) {
        LblProgramVersion->setToolTip(OrvexControllerVcl->GetLastLoadedFilesString());
    }
}

void TPageStatus::LblCompanyHomePageClick() {
    if (Common) {
        // The label shows the domain only, so the scheme is added before opening.
        Common->ShellOpenWeb(QStringLiteral("https://") + LblCompanyHomePage->text());
    }
}
