// The control gallery: one window with every in-house control, in one colour style, for review.
// Not part of the program. With --shot it saves a picture of the window (pop-ups and hints
// included) and quits; scripts/gallery-screenshots.sh takes one per style and size into docs/.
//
//   orvex_gallery [--colors default|windows7|blue|silver|black|orvex] [--size 1024x700]
//                 [--menus] [--shot FILE]
//
// The window is laid out at 1024 x 700; another size scales every placed control's position, size
// and font the way the program's resize helper does, and the controls re-measure themselves.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothPopup.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvSmoothTabPager.h"
#include "AdvStringGrid.h"
#include "AdvStyler.h"
#include "AdvToolBarPager.h"
#include "DigitalDisplay.h"
#include "HTMLHint.h"
#include "Lib.Binder.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.DataState.h"
#include "Lib.MenuBinding.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "YEdits.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {

// Every rect given to Place is in this design size, and ScaleTo takes its factors relative to it.
constexpr int DesignWidth = 1024;
constexpr int DesignHeight = 700;

// Draws a 64 x 64 icon: a rounded square with a vertical gradient from lighter(150) to darker(120)
// of the colour, a darker(170) border, and the letter in white bold centred on it.
QIcon MakeIcon(QColor Color, const QString& Letter) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, Color.lighter(150));
    g.setColorAt(1, Color.darker(120));
    p.setBrush(g);
    p.setPen(QPen(Color.darker(170), 2));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, Letter);
    return QIcon(pixmap);
}

// The stylers of one colour style, as the program's style module gives them.
struct TStylers {
    // Controls keep pointers to these stylers (SetStyler, SetMenuStyler and similar), so the
    // TStylers object has to outlive the gallery.
    TAdvToolBarOfficeStyler Pager;
    TAdvMenuOfficeStyler Menu;
    TAdvPreviewMenuOfficeStyler Preview;
    TAdvPanelStyler Readings;
    TAdvPanelStyler Dialog;

    // A known name becomes an index from 0 to 4 that is cast to each styler's own style enum.
    // "orvex" is handled first because it is not in the table.
    void Apply(const QString& Style) {
        static const QHash<QString, int> looks = {{QStringLiteral("default"), 0},
                                                  {QStringLiteral("windows7"), 1},
                                                  {QStringLiteral("blue"), 2},
                                                  {QStringLiteral("silver"), 3},
                                                  {QStringLiteral("black"), 4}};
        if (Style == QStringLiteral("orvex")) {
            ApplyOrvex();
            return;
        }
        // An unknown name falls back to 0, so "silver" gives 3 while any misspelling gives the
        // default look.
        const int look = looks.value(Style, 0);
        Pager.SetStyle(TAdvToolBarOfficeStyler::TStyle(look));
        Menu.SetStyle(TAdvMenuOfficeStyler::TStyle(look));
        Preview.SetStyle(TAdvPreviewMenuOfficeStyler::TStyle(look));
        Readings.SetStyle(TAdvPanelStyler::TStyle(look));
        Dialog.SetStyle(TAdvPanelStyler::TStyle(look));
    }

    // The program's own light grey scheme with warm yellow highlights.
    void ApplyOrvex() {
        const TColor grey = RGBToColor(227, 227, 227);
        const TColor c1 = RGBToColor(255, 208, 108), c2 = RGBToColor(255, 238, 123);
        const TColor m1 = RGBToColor(253, 227, 138), m2 = RGBToColor(253, 249, 217);
        // Starts from a stock style and overrides only the fields below; everything else keeps
        // that style's values.
        Pager.SetStyle(TAdvToolBarOfficeStyler::bsOffice2010Black);
        Pager.Background = Pager.BackgroundHot = {grey, grey, grey, grey};
        TGlowButtonAppearance& glow = Pager.GlowButtonAppearance;
        glow.SystemFont = false;
        glow.Normal = {c1, c2, m1, m2};
        // Down and Checked share one set of colours, both without the m1/m2 mirror.
        glow.Down = glow.Checked = {c1, c2, c1, c2};
        glow.Hot = {c1, c2, m1, m2};
        // The compact buttons copy the full glow appearance, then swap their normal mirror pair to
        // m2 then m1, the reverse of Normal.
        Pager.CompactGlowButtonAppearance = glow;
        Pager.CompactGlowButtonAppearance.Normal.ColorMirror = m2;
        Pager.CompactGlowButtonAppearance.Normal.ColorMirrorTo = m1;
        TTabAppearance& tabs = Pager.TabAppearance;
        tabs.Background = {grey, grey};
        tabs.Hot = {m1, m2, m2, m1};
        tabs.Selected = {m2, c1, c1, c1};
        tabs.TextColor = tabs.TextColorHot = tabs.TextColorSelected = clBlack;
        Pager.PageAppearance = {grey, grey, grey, grey};
        // Changed() follows each styler's field edits here, once all of that styler's fields are
        // set.
        Pager.Changed();

        Preview.SetStyle(TAdvPreviewMenuOfficeStyler::psOffice2010Silver);
        const TColor frame = RGBToColor(216, 216, 216);
        Preview.Frame = {frame, frame, frame, frame};
        Preview.FrameCaptionBackground = frame;
        Preview.LeftFrameColor = frame;
        Preview.RightFrameColor = grey;
        Preview.SubMenuCaptionFontSize = 9;
        Preview.SubMenuCaptionBold = true;
        Preview.SubMenuCaptionItalic = true;
        Preview.Changed();

        Menu.SetStyle(TAdvMenuOfficeStyler::osOffice2010Silver);
        Menu.Background = {grey, grey};
        Menu.IconBar = {grey, grey};
        Menu.Changed();

        Readings.SetStyle(TAdvPanelStyler::psOffice2010Silver);
        Readings.FontColor = RGBToColor(8, 55, 114);
        Readings.FontBold = true;
        Readings.Changed();
        Dialog.SetStyle(TAdvPanelStyler::psOffice2010Silver);
    }
};

class TGallery : public QWidget {
public:
    // The build order matters: BuildGlowButtons uses FPortsMenu from BuildRibbon, and
    // BuildHintAndPopup uses FSignal from BuildIndicators. The design geometry is recorded only
    // after resizing to the design size, and AfterScale needs every F-pointer that it uses to be
    // set.
    explicit TGallery(TStylers& Stylers) : FStylers(Stylers) {
        setWindowTitle(QStringLiteral("Orvex control gallery"));
        setAutoFillBackground(true);
        BuildRibbon();
        BuildPanels();
        BuildLabels();
        BuildGlowButtons();
        BuildTabPager();
        BuildIndicators();
        BuildGrid();
        BuildHintAndPopup();
        resize(DesignWidth, DesignHeight);
        // Only widgets with an object name are recorded, so the unnamed ribbon buttons are left to
        // the pager. pixelSize() is -1 for a font set in points, and ScaleTo skips such fonts.
        for (QWidget* w : findChildren<QWidget*>()) {
            if (!w->objectName().isEmpty()) {
                FDesign.insert(w, {w->geometry(), w->font().pixelSize()});
            }
        }
        AfterScale();
    }

    // Scales every placed control to the window's size: positions and sizes by the width and
    // height factors, fonts by the smaller one.
    void ScaleTo(QSize Size) {
        // Each widget goes back to its recorded design geometry rather than its current one, so
        // scaling twice does not compound.
        resize(Size);
        // For 1280 x 800, fx is 1.25, fy is about 1.143 and ff is about 1.143. The rect (8, 112,
        // 332, 176) becomes (10, 128, 415, 201), and an 18 px font becomes 21 px.
        const double fx = double(Size.width()) / DesignWidth;
        const double fy = double(Size.height()) / DesignHeight;
        const double ff = std::min(fx, fy);
        // Stored for AfterScale, which scales the font of the separate pop-up windows by the same
        // factor.
        FFontFactor = ff;
        for (auto it = FDesign.cbegin(); it != FDesign.cend(); ++it) {
            QWidget* w = it.key();
            const QRect r = it.value().Rect;
            w->setGeometry(int(std::lround(r.x() * fx)), int(std::lround(r.y() * fy)),
                           int(std::lround(r.width() * fx)), int(std::lround(r.height() * fy)));
            if (it.value().FontPixels > 0) {
                QFont f = w->font();
                // The font never drops below 1 px, however small the window gets.
                f.setPixelSize(std::max(1, int(std::lround(it.value().FontPixels * ff))));
                w->setFont(f);
            }
        }
        AfterScale();
    }

    void OpenMenus() {
        // The preview menu opens just below the menu button, at its bottom-left corner in global
        // coordinates.
        FPreview->ShowMenu(FMenuButton->mapToGlobal(QPoint(0, FMenuButton->height())));
        // 2 is the zero-based position of the "Program view" entry in MenuItems.
        FPreview->ShowSubItems(2);
    }

    // The window with every pop-up window of the program drawn over it where it shows.
    QImage Shot() {
        // Filling with white first keeps transparent regions from coming out as empty ARGB pixels
        // in the saved picture.
        QImage image(size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        render(&image);
        QPainter p(&image);
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != this && top->isVisible()) {
                // Each visible top-level window (menus, hint, pop-up) is grabbed and drawn at its
                // global position relative to the window's origin; anything outside the window's
                // area is clipped.
                p.drawPixmap(top->geometry().topLeft() - origin, top->grab());
            }
        }
        return image;
    }

private:
    // The design geometry in parent coordinates, and the font pixel size, which is -1 when the
    // font is not pixel-sized.
    struct TDesign {
        QRect Rect;
        int FontPixels;
    };

    template <class T>
    T* Place(QWidget* Parent, const char* Name, QRect Rect) {
        auto* w = new T(Parent);
        w->setObjectName(QString::fromLatin1(Name));
        w->setGeometry(Rect);
        return w;
    }

    // The section panel uses the Dialog styler. The rounding is set by reading the fill, changing
    // it and setting it back, so the styler's other fill values stay.
    TAdvPanel* Section(const char* Name, const QString& Caption, QRect Rect) {
        auto* panel = Place<TAdvPanel>(this, Name, Rect);
        panel->SetStyler(&FStylers.Dialog);
        TGDIPFill f = panel->Fill();
        f.Rounding = 4;
        panel->SetFill(f);
        panel->SetCaption(Caption);
        panel->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignTop);
        return panel;
    }

    // With an action, the caption and icon go on the action and the button takes them from it;
    // otherwise they go on the button directly. Large buttons put the glyph above the text.
    TAdvGlowButton* RibbonButton(TAdvToolBar* Bar, const QString& Caption, const QIcon& Icon, bool Large,
                                 QAction* Action = nullptr) {
        auto* b = new TAdvGlowButton;
        if (Action) {
            Action->setText(Caption);
            Action->setIcon(Icon);
            b->SetAction(Action);
        } else {
            b->SetCaption(Caption);
            b->SetPicture(Icon);
        }
        b->SetLayout(Large ? TAdvGlowButton::blGlyphTop : TAdvGlowButton::blGlyphLeft);
        // The button has no parent and no name before AddControl, so ScaleTo never moves it;
        // ArrangePages lays it out instead.
        Bar->AddControl(b);
        return b;
    }

    void BuildRibbon() {
        FPager = Place<TAdvToolBarPager>(this, "MainPager", QRect(0, 0, DesignWidth, 105));
        FPager->SetToolBarStyler(&FStylers.Pager);
        for (const char* caption :
             {"Device", "Recorder", "Diagnostics", "Configuration", "Calibration", "Direct", "OBD", "EMUL"}) {
            FPager->AddPage(QString::fromLatin1(caption));
        }
        TAdvPage* page = FPager->Pages(0);
        TAdvToolBar* device = page->AddToolBar(QStringLiteral("Device"));
        auto* status = new QAction(this);
        status->setCheckable(true);
        status->setChecked(true);
        RibbonButton(device, QStringLiteral("Status"), MakeIcon(QColor(40, 120, 200), QStringLiteral("S")),
                     true, status)
            ->SetGroupIndex(1);
        RibbonButton(device, QStringLiteral("Update"), MakeIcon(QColor(60, 160, 60), QStringLiteral("U")),
                     true)
            ->SetGroupIndex(1);
        // Status shares group 1 with Update. Its action is switched off and on again only after
        // both buttons are on the bar, and it ends checked.
        status->setChecked(false);
        status->setChecked(true);

        TAdvToolBar* link = page->AddToolBar(QStringLiteral("Connection"));
        RibbonButton(link, QStringLiteral("Connect"), MakeIcon(QColor(230, 140, 20), QStringLiteral("C")),
                     true);
        // The one ports menu serves the Port, English, Options and Select buttons, so it must
        // exist before BuildGlowButtons runs.
        FPortsMenu = new TAdvPopupMenu(this);
        FPortsMenu->SetMenuStyler(&FStylers.Menu);
        FPortsMenu->addAction(QStringLiteral("ttyUSB0 - FT232R USB UART"));
        FPortsMenu->addAction(QStringLiteral("rfcomm0 - Bluetooth"))->setCheckable(true);
        FPortsMenu->addSeparator();
        FPortsMenu->addAction(QStringLiteral("Search for the controller"));
        TAdvGlowButton* port = RibbonButton(link, QStringLiteral("Port"),
                                            MakeIcon(QColor(120, 120, 120), QStringLiteral("P")), true);
        port->SetDropDownMenu(FPortsMenu);
        port->SetDropDownButton(true);
        TAdvGlowButton* offline = RibbonButton(link, QStringLiteral("OFF-LINE"),
                                               MakeIcon(QColor(190, 40, 40), QStringLiteral("O")), true);
        // Group 2 has only this button; AllowAllUp lets it be raised again, and it starts down.
        offline->SetGroupIndex(2);
        offline->SetAllowAllUp(true);
        offline->SetDown(true);

        TAdvToolBar* operations = page->AddToolBar(QStringLiteral("Operations"));
        const char* small[] = {"Load settings", "Save settings", "Factory settings", "Lock", "Unlock"};
        const QColor colors[] = {QColor(40, 120, 200), QColor(40, 120, 200), QColor(150, 90, 30),
                                 QColor(90, 90, 90), QColor(90, 90, 90)};
        // The five small buttons take the first letter of their caption as their icon letter; i !=
        // 4 leaves only "Unlock" disabled.
        for (int i = 0; i < 5; ++i) {
            RibbonButton(operations, QString::fromLatin1(small[i]),
                         MakeIcon(colors[i], QString::fromLatin1(small[i]).left(1)), false)
                ->setEnabled(i != 4);
        }
        TAdvToolBar* language = page->AddToolBar(QStringLiteral("Language"));
        TAdvGlowButton* lang = RibbonButton(language, QStringLiteral("English"),
                                            MakeIcon(QColor(30, 60, 140), QStringLiteral("E")), true);
        lang->SetDropDownMenu(FPortsMenu);
        lang->SetDropDownButton(true);
        // Runs after every toolbar is filled, so each of the pager's glow buttons gets the pager
        // styler's appearance.
        for (TAdvGlowButton* b : FPager->GlowButtons()) {
            b->SetAppearance(FStylers.Pager.GlowButtonAppearance);
        }

        FMenuButton = new TAdvShapeButton(FPager);
        FMenuButton->setObjectName(QStringLiteral("MainMenuShapeButton"));
        FMenuButton->setText(QStringLiteral("MENU"));
        FMenuButton->Hot = {0xFF8040, 0xFF8040, 0xFF8040, 0xFF8040};
        QFont bold = FMenuButton->font();
        bold.setBold(true);
        FMenuButton->setFont(bold);
        FPager->SetTabOffset(72);
        // The menu button is a child of the pager and is named, so it is recorded and scaled like
        // a placed control.
        FPager->SetApplicationButton(FMenuButton);

        FPreview = new TAdvPreviewMenu(this);
        FPreview->SetStyler(&FStylers.Preview);
        // Each menu action is parented to the gallery, with the first letter of its text as its
        // icon letter.
        auto action = [this](const char* Text, QColor Color) {
            auto* a = new QAction(QString::fromLatin1(Text), this);
            a->setIcon(MakeIcon(Color, QString::fromLatin1(Text).left(1)));
            return a;
        };
        QAction* english = action("English", QColor(30, 60, 140));
        QAction* polish = action("Polski", QColor(200, 30, 40));
        QAction* german = action("Deutsch", QColor(40, 40, 40));
        polish->setCheckable(true);
        polish->setChecked(true);
        FPreview->MenuItems = {
            {.Action = action("Documentation", QColor(40, 120, 200))},
            {.Action = action("Select language", QColor(30, 60, 140)),
             .SubMenuCaption = QStringLiteral("Select language"),
             .SubItems = {english, polish, german}},
            {.Action = action("Program view", QColor(60, 160, 60)),
             .SubMenuCaption = QStringLiteral("Program view"),
             .SubItems = {action("Full screen", QColor(90, 90, 90)), nullptr,
                          action("Check for updates", QColor(60, 160, 60))}},
            {.Action = action("Additional options", QColor(150, 90, 30))},
            {.Action = action("Exit program", QColor(190, 40, 40))},
        };
        FPreview->SubMenuCaption = QStringLiteral("Quick switch");
        // Each quick-switch entry gets its own styled popup menu parented to the gallery, which
        // AfterScale later finds through findChildren to give it the scaled font.
        for (const char* title : {"Status", "Recorder", "Diagnostics", "Configuration", "Calibration"}) {
            auto* sub = new TAdvPopupMenu(this);
            sub->SetMenuStyler(&FStylers.Menu);
            sub->addAction(QString::fromLatin1(title));
            FPreview->SubMenuItems.push_back(
                {.Title = QString::fromLatin1(title),
                 .Image = MakeIcon(QColor(40, 120, 200), QString::fromLatin1(title).left(1)),
                 .SubMenu = sub});
        }
        FMenuButton->SetPreviewMenu(FPreview);
    }

    void BuildPanels() {
        // The child rects are relative to the section panel, and the section itself is relative to
        // the gallery.
        TAdvPanel* s = Section("SecPanels", QStringLiteral("Smooth panels"), QRect(8, 112, 332, 176));
        auto* banner = Place<TAdvSmoothPanel>(s, "PnlGradient", QRect(8, 22, 150, 70));
        TGDIPFill f;
        f.Color = RGBToColor(90, 150, 230);
        f.ColorTo = RGBToColor(40, 90, 170);
        f.ColorMirror = RGBToColor(30, 70, 150);
        f.ColorMirrorTo = RGBToColor(70, 130, 210);
        f.BorderColor = RGBToColor(20, 50, 110);
        f.Rounding = 8;
        banner->SetFill(f);
        banner->SetCaption(QStringLiteral("Gradient with mirror"));
        banner->SetCaptionColor(clWhite);

        auto* notify = Place<TAdvSmoothPanel>(s, "PnlNotify", QRect(166, 22, 158, 32));
        TGDIPFill n;
        n.Color = RGBToColor(255, 255, 240);
        n.BorderColor = clRed;
        n.BorderWidth = 3;
        n.Rounding = 4;
        notify->SetFill(n);
        notify->SetCaption(QStringLiteral("Border opacity 255"));
        auto* fading = Place<TAdvSmoothPanel>(s, "PnlFading", QRect(166, 60, 158, 32));
        // Shares the notify panel's fill, red 3 px border included, and differs from it only in
        // border opacity.
        fading->SetFill(n);
        fading->SetBorderOpacity(90);
        fading->SetCaption(QStringLiteral("Fading: opacity 90"));

        auto* styled = Place<TAdvPanel>(s, "PnlStyled", QRect(8, 100, 150, 66));
        styled->SetStyler(&FStylers.Readings);
        styled->SetCaption(QStringLiteral("Readings panel styler"));

        auto* map = Place<TAdvSmoothPanel>(s, "PnlCrossBack", QRect(166, 100, 158, 66));
        TGDIPFill white;
        white.BorderColor = clGray;
        map->SetFill(white);
        map->SetCaption(QStringLiteral("Crosshair"));
        map->SetCaptionAlignment(Qt::AlignRight | Qt::AlignBottom);
        // A 3 px tall bar across the panel and a 3 px wide bar down it form the crosshair, and
        // each is prepared by the same helper.
        auto* rows = Place<TAdvSmoothPanel>(map, "AdvPnlActualCrossRows", QRect(1, 30, 156, 3));
        auto* cols = Place<TAdvSmoothPanel>(map, "AdvPnlActualCrossCols", QRect(60, 1, 3, 64));
        TVclCommon::PrepareCrossPanel(rows);
        TVclCommon::PrepareCrossPanel(cols);
    }

    void BuildLabels() {
        TAdvPanel* s =
            Section("SecLabels", QStringLiteral("Smooth labels, circular progress"), QRect(8, 294, 332, 120));
        auto* axis = Place<TAdvSmoothLabel>(s, "LblBottomAxis", QRect(8, 22, 150, 26));
        axis->SetCaption(QStringLiteral("MAP [bar]"));
        axis->SetColors(clRed, clMaroon);
        QFont big = axis->font();
        // A pixel size is set here, so the 18 px is recorded and scales with the window.
        big.setPixelSize(18);
        big.setBold(true);
        axis->setFont(big);
        auto* plain = Place<TAdvSmoothLabel>(s, "LblLeftAxis", QRect(166, 22, 150, 26));
        plain->SetCaption(QStringLiteral("P [msec]"));
        plain->SetColors(10066329, 10066329);
        plain->setFont(big);

        auto* obd = Place<TAdvSmoothPanel>(s, "AdvPanelOBDStatus", QRect(8, 54, 316, 58));
        TGDIPFill f;
        f.Color = RGBToColor(255, 236, 160);
        f.ColorTo = RGBToColor(255, 200, 80);
        f.ColorMirror = RGBToColor(255, 190, 60);
        f.ColorMirrorTo = RGBToColor(255, 225, 140);
        f.BorderColor = RGBToColor(200, 140, 30);
        f.Rounding = 6;
        obd->SetFill(f);
        auto* text = Place<TAdvSmoothLabel>(obd, "AdvLblOBDStatus", QRect(60, 8, 250, 42));
        text->SetCaption(QStringLiteral("Connecting to the OBD controller..."));
        auto* progress = Place<TAdvCircularProgress>(obd, "AdvCirOBDStatus", QRect(10, 7, 44, 44));
        // Two steps move the spinner away from its starting position before it is shown.
        progress->Step();
        progress->Step();
    }

    void BuildGlowButtons() {
        TAdvPanel* s = Section("SecButtons", QStringLiteral("Glow buttons"), QRect(8, 420, 332, 132));
        TGlowButtonAppearance look;
        {
            TAdvToolBarOfficeStyler page;
            page.AssignColors(FStylers.Pager);
            look = page.GlowButtonAppearance;
            look.Normal = FStylers.Pager.PageAppearance;
            look.BorderColor = FStylers.Pager.ToolBarBorderColor;
        }
        auto button = [&](const char* Name, const char* Caption, QRect Rect) {
            auto* b = Place<TAdvGlowButton>(s, Name, Rect);
            b->SetCaption(QString::fromLatin1(Caption));
            b->SetAppearance(look);
            return b;
        };
        TAdvGlowButton* options = button("AdvGwBModelOptions", "Options", QRect(8, 24, 100, 26));
        options->SetDropDownMenu(FPortsMenu);
        options->SetDropDownButton(true);
        options->SetFontColor(clGreen);
        // Unlike Options, this button has a split drop-down.
        TAdvGlowButton* select = button("GwBOBDCorrectionsType", "Select", QRect(114, 24, 100, 26));
        select->SetDropDownMenu(FPortsMenu);
        select->SetDropDownSplit(true);
        TAdvGlowButton* off = button("AdvGwBDisabled", "Disabled", QRect(220, 24, 104, 26));
        off->setEnabled(false);

        TAdvGlowButton* warnings = button("AdvGwBWarnings", "No warnings", QRect(8, 58, 206, 30));
        TGlowButtonAppearance red = look;
        // The red look copies the shared appearance and changes only the colours, text colour and
        // border.
        red.Normal = {0x0000F0, 0x0000F0, 0x0000F0, 0x0000F0};
        red.Hot = red.Down = red.Checked = {0x00FFFF, 0x277FFF};
        red.TextColor = clWhite;
        red.BorderColor = RGBToColor(120, 0, 0);
        warnings->SetAppearance(red);
        warnings->SetDropDownButton(true);
        warnings->setCursor(Qt::PointingHandCursor);
        // A value-menu button: the choices 500 .. 8000 in groups of twenty, its menu made as on the
        // button's first focus.
        TAdvGlowButton* value = button("AdvGwBValue", "", QRect(220, 58, 104, 30));
        // The variable is the only one in FVariables, so index 0 reaches it.
        TDoubleVariable::Create(&FVariables, "S:Rpm", "rpm", 8)->UseStandardConversion();
        TVariable* rpm = FVariables.GetVariableByIndex(0);
        std::vector<double> values;
        // Steps of 100 from 500 to 8000 inclusive give 76 values.
        for (int v = 500; v <= 8000; v += 100) {
            values.push_back(v);
        }
        // The variable is bound to the button's Caption property, both ways and with a value menu.
        TBinding* binding = FBinder.Bind(rpm, value, QStringLiteral("Caption"), {boReadWrite, boValueMenu});
        binding->SetMenuValueArray(values, QStringLiteral("%.0f"), QStringLiteral("%.0f"), QString(),
                                   QString(), 1, 500);
        // Forcing the binding events puts 2500 in the caption at once instead of waiting for the
        // first tick. The cast assumes Bind returns a TMenuBinding when boValueMenu is given.
        rpm->SetDoubleValue(2500);
        FBinder.ForceBindingEvents(rpm);
        static_cast<TMenuBinding*>(binding)->EnsureMenu();
        value->SetDropDownButton(true);
        // The program's main tick, for the captions after a choice.
        auto* tick = new QTimer(this);
        // Every 50 ms the pending binding events are processed, so a value picked from the menu
        // reaches the caption.
        connect(tick, &QTimer::timeout, this, [this] { FBinder.ProcessBindingEvents(QString()); });
        tick->start(50);

        TAdvGlowButton* simple = button("SpBAngleOffsetSimple", "Simple", QRect(8, 96, 100, 26));
        TAdvGlowButton* advanced = button("SpBAngleOffsetMap", "Advanced", QRect(114, 96, 100, 26));
        // Both buttons share group 5, and Advanced starts down.
        simple->SetGroupIndex(5);
        advanced->SetGroupIndex(5);
        advanced->SetDown(true);
        TAdvGlowButton* blue = button("AdvGwBModified", "Modified", QRect(220, 96, 104, 26));
        blue->SetFontColor(clBlue);
    }

    void BuildTabPager() {
        TAdvPanel* s = Section("SecTabPager", QStringLiteral("Smooth tab pager"), QRect(8, 558, 332, 134));
        // The tab pager fills a plain host panel; after each scale, ScaleSmoothTabPager fits the
        // pager to that host.
        FTabPanel = Place<QWidget>(s, "PnlPage", QRect(8, 22, 316, 104));
        FTabs = Place<TAdvSmoothTabPager>(FTabPanel, "AdvSmTbPgCodes", QRect(0, 0, 316, 104));
        for (const char* caption : {"Stored", "Pending", "Permanent"}) {
            QWidget* page = FTabs->AddPage(QString::fromLatin1(caption));
            auto* label =
                new QLabel(QStringLiteral("P0171  System too lean (bank 1)\nP0300  Random misfire"), page);
            label->setGeometry(8, 6, 300, 40);
            label->setObjectName(QStringLiteral("LblCodes") + QString::fromLatin1(caption));
        }
        // Tab 1 is "Pending", which shows a status badge reading 3.
        FTabs->Tab(1).Status.Caption = QStringLiteral("3");
        FTabs->Tab(1).Status.Visible = true;
    }

    TAdvSmoothStatusIndicator* Indicator(QWidget* Parent, const QString& Name, QRect Rect,
                                         const QString& Caption, TColor Fill, TColor Font) {
        auto* i = Place<TAdvSmoothStatusIndicator>(Parent, Name.toLatin1().constData(), Rect);
        i->SetCaption(Caption);
        i->SetFillColor(Fill);
        i->SetFontColor(Font);
        return i;
    }

    void BuildIndicators() {
        TAdvPanel* s = Section("SecIndicators", QStringLiteral("Status and multi-status indicators"),
                               QRect(348, 112, 332, 232));
        // Four indicators per row, 79 px apart: n = 5 goes to x 8, y 54, and n = 8 to x 245, y 54.
        // n % 3 == 2 gives petrol (n = 2, 5, 8); n = 8 also gets a fill of its own.
        for (int n = 1; n <= 8; ++n) {
            const bool gas = n % 3 != 2;
            const bool alwaysPetrol = n == 8;
            const QString caption = alwaysPetrol ? QStringLiteral("%1: Petrol").arg(n)
                                    : gas        ? QStringLiteral("%1: Gas").arg(n)
                                                 : QStringLiteral("%1: Petrol").arg(n);
            const TColor fill = alwaysPetrol ? 758760 : gas ? 0x8000 : 255;
            Indicator(s, QStringLiteral("StIGasEmulatorMask%1").arg(n),
                      QRect(8 + ((n - 1) % 4) * 79, 24 + ((n - 1) / 4) * 30, 75, 26), caption, fill,
                      gas && !alwaysPetrol ? clWhite : clBlack);
        }
        for (int n = 1; n <= 8; ++n) {
            // A row of eight 22 px indicators, 27 px apart, with the same gas or petrol pattern; n
            // = 8 sits at x 197.
            Indicator(s, QStringLiteral("StISmall%1").arg(n), QRect(8 + (n - 1) * 27, 90, 22, 22),
                      QString::number(n), n % 3 != 2 ? 0x8000 : 255, n % 3 != 2 ? clWhite : clBlack);
        }
        Indicator(s, QStringLiteral("StIGasValve"), QRect(230, 88, 94, 26), QStringLiteral("Valve OPEN"),
                  0xFFFF, clBlack);
        Indicator(s, QStringLiteral("StIGasValveClosed"), QRect(230, 118, 94, 26),
                  QStringLiteral("Valve CLOSED"), 0x8080, clWhite);

        auto* caption = Place<QLabel>(s, "LblActivity", QRect(8, 122, 210, 18));
        caption->setText(QStringLiteral("Activity: off-line, 0, 1"));
        Indicator(s, QStringLiteral("StIActiveOffline"), QRect(8, 144, 26, 26), QStringLiteral("-"), 10789024,
                  clBlack);
        Indicator(s, QStringLiteral("StIActive0"), QRect(38, 144, 26, 26), QStringLiteral("0"), 10789024,
                  clBlack);
        Indicator(s, QStringLiteral("StIActive1"), QRect(68, 144, 26, 26), QStringLiteral("1"), 255, clBlack);

        auto* multi = Place<QLabel>(s, "LblMulti", QRect(8, 176, 316, 18));
        multi->setText(QStringLiteral("Multi-status: -1, 0, 1 in three colours"));
        const std::pair<int, TColor> states[] = {
            {-1, clGreen}, {0, clGreen}, {1, clGreen}, {1, 0xF0CAA6}, {1, 33023}};
        int x = 8;
        for (const auto& [status, color] : states) {
            // Every indicator is first placed under the same name, then renamed with its x (8, 40,
            // 72, 104, 136) so that each name is unique.
            auto* m = Place<TAdvSmoothMultiStatusIndicator>(s, "StIMulti", QRect(x, 198, 26, 26));
            m->setObjectName(QStringLiteral("StIMulti%1").arg(x));
            // Each indicator has two colours, the "no status" colour and its own colour, and its
            // status is -1, 0 or 1.
            m->SetStatuses({TAdvSmoothMultiStatusIndicator::NoStatusColor, color});
            m->SetStatus(status);
            x += 32;
        }
        // Kept so that BuildHintAndPopup can set its HTML tooltip and AfterScale can show the hint
        // on it.
        FSignal = Indicator(s, QStringLiteral("StISignalization"), QRect(230, 160, 94, 60),
                            QStringLiteral("Right-click"), 15563057, clWhite);
    }

    void BuildGrid() {
        TAdvPanel* s =
            Section("SecGrid", QStringLiteral("String grid: fixed row, merged cells, owner drawing"),
                    QRect(348, 350, 332, 342));
        // Five columns and eight rows, with the first two rows and the first column fixed;
        // SetCells takes the column first, then the row.
        FGrid = Place<TAdvStringGrid>(s, "AStGOBDAdaptB1", QRect(8, 24, 316, 310));
        FGrid->SetColCount(5);
        FGrid->SetRowCount(8);
        FGrid->SetFixedRows(2);
        FGrid->SetFixedCols(1);
        FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FGrid->SetCells(0, 0, QStringLiteral("RPM"));
        // "RPM" spans both header rows of column 0, and each bank title spans two columns of row
        // 0; odd columns are STFT and even ones LTFT.
        FGrid->MergeCells(0, 0, 1, 2);
        FGrid->SetCells(1, 0, QStringLiteral("Bank 1"));
        FGrid->MergeCells(1, 0, 2, 1);
        FGrid->SetCells(3, 0, QStringLiteral("Bank 2"));
        FGrid->MergeCells(3, 0, 2, 1);
        for (int c = 1; c <= 4; ++c) {
            FGrid->SetCells(c, 1, c % 2 ? QStringLiteral("STFT") : QStringLiteral("LTFT"));
        }
        const int rpm[] = {800, 1500, 2000, 2500, 3000, 3500, 4000};
        for (int r = 2; r < 8; ++r) {
            // Rows 2 to 7 take rpm[0] to rpm[5], from 800 to 3500.
            FGrid->SetCells(0, r, QString::number(rpm[r - 2]));
            for (int c = 1; c <= 4; ++c) {
                // The values run from -9 to 9: at row 4, column 2 the value is (28 + 6) % 19 - 9 =
                // 6, shown as "6 %".
                FGrid->SetCells(c, r, QString::number((r * 7 + c * 3) % 19 - 9) + QStringLiteral(" %"));
            }
        }
        // With default drawing off, OnDrawCell paints every cell, fixed cells included.
        FGrid->SetDefaultDrawing(false);
        FGrid->OnDrawCell = [](TAdvStringGrid* Sender, QPainter& P, int ACol, int ARow, const QRect& Rect,
                               const TAdvStringGrid::TGridDrawState& State) {
            if (State.Fixed) {
                TVclCommon::DrawStringGridCellGradient(Sender, &P, Rect, RGBToColor(250, 250, 250),
                                                       RGBToColor(205, 212, 224));
                P.setPen(QColor(30, 30, 30));
                QFont bold = Sender->font();
                bold.setBold(true);
                P.setFont(bold);
                P.drawText(Rect, Qt::AlignCenter, Sender->Cells(ACol, ARow));
                return;
            }
            // The working point in blue, its row and column tinted, every value centred.
            const bool working = ARow == 4 && ACol == 2;
            const bool neighbour = ARow == 4 || ACol == 2;
            P.fillRect(Rect, working     ? QColor(0, 0, 255)
                             : neighbour ? QColor(226, 226, 255)
                                         : QColor(Qt::white));
            P.setPen(working ? Qt::white : Qt::black);
            P.setFont(Sender->font());
            P.drawText(Rect, Qt::AlignCenter, Sender->Cells(ACol, ARow));
        };
    }

    void BuildHintAndPopup() {
        TAdvPanel* h = Section("SecHint", QStringLiteral("HTML hint (disabled control), edit, displays"),
                               QRect(688, 112, 328, 300));
        auto* locked = Place<TAdvGlowButton>(h, "AdvGwBLocked", QRect(8, 24, 150, 26));
        locked->SetCaption(QStringLiteral("Locked setting"));
        locked->setEnabled(false);
        // The tooltip is set on a disabled button; the section caption names this the HTML hint
        // case.
        locked->setToolTip(QStringLiteral("<b>Number of cylinders</b><p>Enter amount of cylinders.</p>"));
        auto* number = Place<TYEdit>(h, "EdtFiltered", QRect(166, 24, 146, 24));
        number->SetEditCharsType(etFloat);
        number->SetButtonStyle(bsEllipsis);
        number->setText(QStringLiteral("12.5"));
        const auto display = [&](const char* Name, const char* Caption, QRect Rect, bool Rounded) {
            auto* d = Place<TDigitalDisplay>(h, Name, Rect);
            d->SetCaption(QString::fromLatin1(Caption));
            d->SetRounded(Rounded);
        };
        display("DigDisplayValue", "12.5", QRect(8, 258, 100, 34), false);
        display("DigDisplayNegative", "-1", QRect(114, 258, 100, 34), false);
        display("DigDisplayRounded", "AB:3", QRect(220, 258, 100, 34), true);
        // FSignal comes from BuildIndicators, which must run first.
        FSignal->setToolTip(QStringLiteral(
            "<BODY bgcolor=\"clSilver\"><FONT size=\"11\"><B>The meaning of colors that appear in this "
            "place:</B></FONT>\r\n\r\n<HR COLOR=\"clBlack\">\r\n"
            "<P indent=\"5\" bgcolor=\"#bf8cf2\"><FONT size=\"10\" color=\"#ffffff\"><B>Controller "
            "restarted</B></FONT><BR></P>\r\n"
            "<P indent=\"5\" bgcolor=\"#3179ed\"><FONT size=\"10\" color=\"#ffffff\"><B>Cut-off</B>"
            "</FONT><BR></P>\r\n"
            "<P indent=\"5\" bgcolor=\"#ff0000\"><FONT size=\"10\" color=\"#ffffff\"><B>Gas injectors "
            "merged</B></FONT><BR></P>\r\n"
            "<P indent=\"5\" bgcolor=\"#00ffff\"><FONT size=\"10\" color=\"#000000\"><B>[DIRECT] Short gas "
            "time</B></FONT><BR></P>\r\n</BODY>"));
        // Kept for AfterScale, which shows the hint at one-fortieth of this panel's width and
        // one-fifth of its height.
        FHintHost = h;

        TAdvPanel* p =
            Section("SecPopup", QStringLiteral("Call-out pop-up; group boxes"), QRect(688, 418, 328, 274));
        auto group = [&](const char* Name, const char* Caption, QRect Rect, TColor Color,
                         TAdvGroupBox::TBorderStyle Style) {
            auto* box = Place<TAdvGroupBox>(p, Name, Rect);
            box->setTitle(QString::fromLatin1(Caption));
            box->SetBorderColor(Color);
            box->SetBorderStyle(Style);
            // The label is named after its box plus "Text", so it is recorded and scales with the
            // box.
            auto* text = Place<QLabel>(box, (QByteArray(Name) + "Text").constData(),
                                       QRect(10, 22, Rect.width() - 20, 40));
            text->setText(Style == TAdvGroupBox::bsDouble ? QStringLiteral("Differs from\nthe preset")
                                                          : QStringLiteral("As preset"));
        };
        group("AdvGrBAddingPetrol", "Adding petrol", QRect(8, 150, 150, 110), clBlue, TAdvGroupBox::bsDouble);
        group("GrBMapRpmRange", "RPM range", QRect(166, 150, 154, 110), 8421504, TAdvGroupBox::bsSingle);
        FPopupTarget = Place<TAdvGlowButton>(p, "AdvGwBConnectOnlyTo1", QRect(8, 24, 312, 28));
        FPopupTarget->SetCaption(QStringLiteral("Connect only to this OBD controller"));
        FPopup = new TAdvSmoothPopup(this);
        FPopup->SetHeaderCaption(QStringLiteral("Settings applied"));
        FPopupContent =
            new QLabel(QStringLiteral("The program now connects only\nto the selected OBD controller."));
        FPopupContent->setObjectName(QStringLiteral("LblPopupContent"));
        FPopup->SetControl(FPopupContent);
    }

    // Re-measures what depends on sizes and fonts, as pages do after the resize helper has run.
    void AfterScale() {
        // Windows of their own (menus, pop-ups) take the scaled font too.
        QFont popupFont = font();
        // 12 px is the application font size at design size, so with ff = 1.143 the pop-ups get 14
        // px.
        popupFont.setPixelSize(std::max(1, int(std::lround(12 * FFontFactor))));
        // These windows need their font set here; the fixed list requires all three to be built
        // before the first call.
        for (QWidget* w : std::initializer_list<QWidget*>{FPreview, FPortsMenu, FPopup}) {
            w->setFont(popupFont);
        }
        for (TAdvPopupMenu* m : findChildren<TAdvPopupMenu*>()) {
            m->setFont(popupFont);
        }
        // The column shares add up to 1.0 (0.24 plus four times 0.19), and all eight rows get
        // equal heights.
        FPager->ArrangePages();
        TVclCommon::ScaleSmoothTabPager(FTabs, FTabPanel);
        TVclCommon::ResizeStringGridColumnsPercent(FGrid, {0.24, 0.19, 0.19, 0.19, 0.19});
        TVclCommon::ResizeStringGridRowsEqual(FGrid, 8);
        // FHint stays null until ShowHintAndPopup, so no hint shows during construction. After
        // that, every rescale shows it again at the moved host's new position.
        if (FHint) {
            FHint->ActivateHint(
                FSignal, FHintHost->mapToGlobal(QPoint(FHintHost->width() / 40, FHintHost->height() / 5)));
        }
        // adjustSize runs first so the popup fits the label at its scaled font before it is placed
        // at the button.
        if (FPopup->isVisible() || FShowPopup) {
            FPopupContent->adjustSize();
            TVclCommon::ShowNotifyPopupAtControl(FPopup, FPopupTarget, 10);
        }
    }

public:
    // main calls this after ScaleTo, so the hint and the popup first appear at the final size.
    void ShowHintAndPopup(THTMLHint* Hint) {
        FHint = Hint;
        FShowPopup = true;
        AfterScale();
    }

private:
    // A reference only: the stylers belong to main.
    TStylers& FStylers;
    // Keyed by widget pointer, holding the design rect and font pixel size of every named child.
    QHash<QWidget*, TDesign> FDesign;
    TAdvToolBarPager* FPager = nullptr;
    TAdvShapeButton* FMenuButton = nullptr;
    TAdvPreviewMenu* FPreview = nullptr;
    TAdvPopupMenu* FPortsMenu = nullptr;
    QWidget* FTabPanel = nullptr;
    TAdvSmoothTabPager* FTabs = nullptr;
    TAdvStringGrid* FGrid = nullptr;
    TAdvSmoothStatusIndicator* FSignal = nullptr;
    QWidget* FHintHost = nullptr;
    TAdvGlowButton* FPopupTarget = nullptr;
    TVariableList FVariables;
    TBinder FBinder;
    TAdvSmoothPopup* FPopup = nullptr;
    QLabel* FPopupContent = nullptr;
    THTMLHint* FHint = nullptr;
    bool FShowPopup = false;
    // Stays 1.0 until ScaleTo runs.
    double FFontFactor = 1.0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    // The 12 px application font is the base that AfterScale scales for the pop-up windows.
    font.setPixelSize(12);
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("colors"), QStringLiteral("Colour style."), QStringLiteral("name"),
                      QStringLiteral("default")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("1024x700")});
    parser.addOption({QStringLiteral("menus"), QStringLiteral("Open the application menu.")});
    parser.addOption(
        {QStringLiteral("shot"), QStringLiteral("Save a picture and quit."), QStringLiteral("file")});
    // process() handles --help and bad options before anything is built.
    parser.process(app);

    RegisterWidgetRtti();
    InstallMenuBindings();
    // Declared before the gallery, so the stylers are destroyed after it and the controls' styler
    // pointers stay valid.
    TStylers stylers;
    stylers.Apply(parser.value(QStringLiteral("colors")));
    THTMLHint hint;
    hint.Color = clWhite;
    hint.ColorTo = 16248036;
    hint.ShadowColor = 10789024;
    hint.HintMarginX = hint.HintMarginY = 6;
    hint.MaxWidth = 300;
    hint.HideTimeout = 600000;

    TGallery gallery(stylers);
    // Value menus in the program's menu look, as the menus module makes them.
    BinderPopupMenuProvider() = [&gallery, &stylers]() -> QMenu* {
        // Value menus are parented to the gallery, so AfterScale's findChildren gives them the
        // scaled font too.
        auto* menu = new TAdvPopupMenu(&gallery);
        menu->SetMenuStyler(&stylers.Menu);
        return menu;
    };
    // "1280x800" splits into 1280 and 800; a missing part becomes 0 because QStringList::value
    // returns an empty string.
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize target(size.value(0).toInt(), size.value(1).toInt());
    gallery.move(0, 0);
    gallery.show();
    // Only a size other than the design size calls ScaleTo, so the default run keeps the layout as
    // built.
    if (target.isValid() && target != QSize(DesignWidth, DesignHeight)) {
        gallery.ScaleTo(target);
    }
    // Runs after any scaling, so the hint and the popup are placed once at the final size.
    gallery.ShowHintAndPopup(&hint);
    if (parser.isSet(QStringLiteral("menus"))) {
        gallery.OpenMenus();
    }

    const QString shot = parser.value(QStringLiteral("shot"));
    if (!shot.isEmpty()) {
        // The picture is taken 300 ms after the event loop starts, once the window and its pop-ups
        // have been shown; the exit code is 1 if the file could not be saved.
        QTimer::singleShot(300, &app, [&] {
            const bool saved = gallery.Shot().save(shot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    // Without --shot, the loop runs until the window is closed.
    return QApplication::exec();
}
