/*
 * Shows the recorder graph in a compact form. A column of eight action buttons sits on the left,
 * the graph of an embedded TCtlRecorderView in the middle, a narrow strip that toggles the
 * right-hand menu panel, and in that panel a grid of channel values with visibility check boxes
 * and an options button. The embedded view is created hidden, and only its panel is moved under
 * PnlRecorderChartBack. Event filters on the inner panels run the layout on resize and the toggle
 * on a strip click. The menu panel's visibility is stored in the show/hide settings under the
 * object name and broadcast to the other charts through the message queue. Cyclic updates copy
 * each channel's value text and visibility from the embedded view's panel into the grid.
 */
#include "Win.CtlRecorderChart.h"

#include "AdvMenus.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// Published when a user click toggles the menu panel; every subscribed chart except the sender
// follows.
const QString KPanelSmallShow = QStringLiteral("REC_PANEL_SMALL_SHOW");
const QString KPanelSmallHide = QStringLiteral("REC_PANEL_SMALL_HIDE");
// With the panel shown, 180 pixels go to it: the options button takes the right 20 and the grid
// the remaining 160.
constexpr int KMenuWidth = 180;
// The strip's unscaled width; LayoutControl multiplies it by the resize helper's width scale.
constexpr int KStripWidth = 12;
constexpr int KOptionsWidth = 20;
constexpr TColor KStripColor = 0xE3E3E3;

// The pictures of the eight buttons (ours): next, previous, search, next and previous result, add
// marking, next and previous marking.
const char* const KButtonGlyphs[TCtlRecorderChart::KButtons] = {"\u25B6", "\u25C0", "?",       "\u00BB",
                                                                "\u00AB", "+",      "M\u203A", "\u2039M"};

// A button's glyph drawn as its picture, no larger than Base's font and fitted to Size, so that
// it shows whole at every width the button is given.
QIcon GlyphPicture(const QString& Glyph, const QSize& Size, const QFont& Base) {
    // Starts at the base font's pixel size, capped by the height, and shrinks one pixel at a time
    // until the glyph's advance fits the width and its ascent fits the height, stopping at 4. For
    // example, a 16-pixel font in a 10x10 room starts at 10.
    QPixmap picture(Size);
    picture.fill(Qt::transparent);
    QFont font = Base;
    int pixels = std::min(QFontInfo(Base).pixelSize(), Size.height());
    font.setPixelSize(std::max(1, pixels));
    while (pixels > 4 && (QFontMetrics(font).horizontalAdvance(Glyph) > Size.width() ||
                          QFontMetrics(font).ascent() > Size.height())) {
        font.setPixelSize(--pixels);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, Glyph);
    return QIcon(picture);
}

TConfigSectionShowHide* ShowHideSection() {
    // Callers skip storing and reading the setting when this returns nullptr.
    return ::Config ? ::Config->ShowHide() : nullptr;
}

}  // namespace

// The order matches KButtonGlyphs, and the index of each button made in the constructor.
const std::array<const char*, TCtlRecorderChart::KButtons> TCtlRecorderChart::ButtonActions = {
    "ActRecorderNextSample", "ActRecorderPreviousSample",
    "ActRecorderSearch",     "ActRecorderSearchNext",
    "ActRecorderSearchPrev", "ActMarkingsAdd",
    "ActMarkingNext",        "ActMarkingPrev"};

TCtlRecorderChart::TCtlRecorderChart(QObject* AOwner, bool AutoCreateView, TDataRecorder* ARecorder)
    : TBaseView(AOwner, AutoCreateView),
      FRecorder(ARecorder ? ARecorder : ::DataRecorder),
      FCtlView(nullptr) {
    // The name keys the chart's show/hide setting.
    const QString name = QStringLiteral("CtlRecorderChart_") + (AOwner ? AOwner->objectName() : QString());
    // Charts with the same owner get the same name, and so share one show/hide setting.
    setObjectName(name);
    setWindowTitle(name);

    PnlControl = new QWidget(PnlView());
    PnlControl->setObjectName(QStringLiteral("PnlControl"));
    PnlControl->setAutoFillBackground(true);
    PnlChart = new QWidget(PnlControl);
    PnlChart->setObjectName(QStringLiteral("PnlChart"));
    PnlButtons = new QWidget(PnlChart);
    PnlButtons->setObjectName(QStringLiteral("PnlButtons"));
    PnlRecorderChartBack = new QWidget(PnlChart);
    PnlRecorderChartBack->setObjectName(QStringLiteral("PnlRecorderChartBack"));
    // The strip shows ">" while the menu panel is visible and "<" while it is hidden.
    PnlShowHide = new QLabel(QStringLiteral(">"), PnlChart);
    PnlShowHide->setObjectName(QStringLiteral("PnlShowHide"));
    PnlShowHide->setAlignment(Qt::AlignCenter);
    PnlShowHide->setCursor(Qt::PointingHandCursor);
    PnlShowHide->setAutoFillBackground(true);
    QPalette strip = PnlShowHide->palette();
    strip.setColor(QPalette::Window, ColorToQColor(KStripColor));
    PnlShowHide->setPalette(strip);
    PnlRecorderMenu = new QWidget(PnlControl);
    PnlRecorderMenu->setObjectName(QStringLiteral("PnlRecorderMenu"));
    PnlRecorderMenu->setAutoFillBackground(true);
    PnlRecGrid = new QWidget(PnlRecorderMenu);
    PnlRecGrid->setObjectName(QStringLiteral("PnlRecGrid"));
    AGdRecValues = new QTableWidget(PnlRecGrid);
    AGdRecValues->setObjectName(QStringLiteral("AGdRecValues"));
    AGdRecValues->horizontalHeader()->hide();
    AGdRecValues->verticalHeader()->hide();
    AGdRecValues->horizontalHeader()->setMinimumSectionSize(0);
    AGdRecValues->verticalHeader()->setMinimumSectionSize(0);
    AGdRecValues->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AGdRecValues->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AGdRecValues->setSelectionMode(QAbstractItemView::NoSelection);
    AGdRecValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AGdRecValues->setShowGrid(true);
    AGdRecValues->setCursor(Qt::PointingHandCursor);
    // The row count is fixed at eight; LayoutGrid sets the columns and creates the items.
    AGdRecValues->setRowCount(8);
    AdvGwBOptions = new QToolButton(PnlRecorderMenu);
    AdvGwBOptions->setObjectName(QStringLiteral("AdvGwBOptions"));
    AdvGwBOptions->setPopupMode(QToolButton::InstantPopup);
    for (int i = 0; i < KButtons; ++i) {
        auto* button = new QToolButton(PnlButtons);
        button->setObjectName(QStringLiteral("AdvGDIPPicture%1").arg(i + 1));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: #008000; color: white; "
                           "border: 1px solid black; }"));
        const char* action = ButtonActions[static_cast<std::size_t>(i)];
        // The action is looked up by name at click time, so without a controller or that action
        // the click does nothing.
        connect(button, &QToolButton::clicked, this, [action] {
            if (TAction* a = ::OrvexControllerVcl ? ::OrvexControllerVcl->Action(action) : nullptr) {
                a->Execute();
            }
        });
        FImages[static_cast<std::size_t>(i)] = button;
    }
    // The filters route resizes to LayoutControl, LayoutGrid or the view panel's geometry, and the
    // strip's mouse release to the toggle.
    PnlView()->installEventFilter(this);
    PnlControl->installEventFilter(this);
    PnlRecGrid->installEventFilter(this);
    PnlRecorderChartBack->installEventFilter(this);
    PnlShowHide->installEventFilter(this);

    // The inner view, reduced to its graph.
    FCtlView = new TCtlRecorderView(this, FRecorder);
    // The inner view stays hidden, and only its panel is reparented and shown inside the chart.
    FCtlView->hide();
    FCtlView->Panel()->setParent(PnlRecorderChartBack);
    FCtlView->Panel()->show();
    TCtlRecorderPanel* panel = FCtlView->CtlPanel();
    panel->SetVariablesType(RECORDER_BUFFER_VARIABLES);
    // The values panel stays hidden: its labels need not be styled until (if ever) shown.
    panel->SetSheetsWhenShown(true);
    FCtlView->PrepareValuesPanel();
    FCtlView->SetForceFullRange(true);
    FCtlView->SetForceHideSidePanels(true);
    FCtlView->SetValuePanelVisible(false);
    FCtlView->SetScalePanelVisible(false);
    FCtlView->SetFullGraphsRange(true);
    // The time line is found by object name; if it is missing, nothing is hidden.
    if (QWidget* timeLine = FCtlView->Panel()->findChild<QWidget*>(QStringLiteral("PntRecTimeLine"))) {
        timeLine->hide();
    }
    FCtlView->SetDataStripesVisible(false);
    FCtlView->SetRecorderParamSend(rspCalibrationRecorder);
    FCtlView->SetRecorderParamsAccept({rspPageRecorder, rspCalibrationRecorder});

    if (TConfigSectionShowHide* section = ShowHideSection()) {
        // The guarded pointer makes the settings callback do nothing once this chart is destroyed.
        QPointer<TCtlRecorderChart> self(this);
        try {
            section->AddSetting(name, [self, name](QObject*) {
                if (self && ShowHideSection()) {
                    self->ShowRecorderMenu(ShowHideSection()->GetShowHideSetting(name), false);
                }
            });
        } catch (const EProgrammingError&) {
            // A chart of the same owner was made before: the setting is shared by name.
        }
        // Applies the stored setting at once without publishing, so other charts are not toggled
        // by construction.
        ShowRecorderMenu(section->GetShowHideSetting(name), false);
    }
    // Each time the channel menu opens, the chart puts its own items above the panel's.
    connect(panel->PopMnChannels(), &QMenu::aboutToShow, this, [this] { ChannelMenuAboutToShow(); });
    connect(AGdRecValues, &QTableWidget::cellClicked, this, [this](int R, int C) { CellClicked(R, C); });

    if (FRecorder) {
        // Registered here and unregistered in the destructor; both steps are skipped without a
        // recorder.
        FRecorder->RegisterView(this);
    }
    // LayoutGrid creates the columns and items first, so RetranslateUI then has value items to
    // fill.
    LayoutGrid();
    RetranslateUI();
}

TCtlRecorderChart::~TCtlRecorderChart() {
    // Unsubscribes only if InitDependencies subscribed, which it does on the first active
    // UpdateUI.
    if (FSubscribed && ::MessageQueue) {
        ::MessageQueue->UnSubscribe(KPanelSmallShow,
                                    TMessageHandler(this, &TCtlRecorderChart::OnPanelSmallShow));
        ::MessageQueue->UnSubscribe(KPanelSmallHide,
                                    TMessageHandler(this, &TCtlRecorderChart::OnPanelSmallHide));
    }
    if (FRecorder) {
        FRecorder->UnregisterView(this);
    }
}

// ------------------------------------------------------------------------------------------------
// Layout

bool TCtlRecorderChart::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        if ((Watched == PnlView() || Watched == PnlControl) && FCtlView) {
            LayoutControl();
        } else if (Watched == PnlRecGrid) {
            LayoutGrid();
        } else if (Watched == PnlRecorderChartBack && FCtlView) {
            FCtlView->Panel()->setGeometry(PnlRecorderChartBack->rect());
        }
    } else if (Event->type() == QEvent::MouseButtonRelease && Watched == PnlShowHide) {
        PnlShowHideClick();
        // Consuming the strip's release keeps the base view from handling it; all other events
        // pass on.
        return true;
    }
    return TBaseView::eventFilter(Watched, Event);
}

// For example, with W = 600 and the panel shown, the menu panel takes x 420 to 600 and the chart 0
// to 420. At scale 1 the strip sits at 408 to 420, and the graph back fills from the buttons'
// right edge to 408.
void TCtlRecorderChart::LayoutControl() {
    PnlControl->setGeometry(PnlView()->rect());
    const int W = PnlControl->width();
    const int H = PnlControl->height();
    const bool menu = RecorderMenuVisible();
    const int menuWidth = menu ? KMenuWidth : 0;
    PnlRecorderMenu->setGeometry(W - menuWidth, 0, menuWidth, H);
    PnlChart->setGeometry(0, 0, std::max(0, W - menuWidth), H);
    // The buttons panel keeps its old width here; LayoutButtons resizes it before the widths below
    // read it.
    PnlButtons->setGeometry(0, 0, PnlButtons->width(), H);
    LayoutButtons();
    const int cw = PnlChart->width();
    // The strip keeps its designed width, scaled as its glyph.
    const TResizeHelper* helper = TResizeHelper::RecordingHelper(PnlShowHide);
    const int strip = int(std::lround(KStripWidth * (helper ? helper->FWidthScale : 1.0)));
    PnlShowHide->setGeometry(cw - strip, 0, strip, H);
    PnlRecorderChartBack->setGeometry(PnlButtons->width(), 0, std::max(0, cw - strip - PnlButtons->width()),
                                      H);
    // Also when the back kept its size: a rescaling may have sized the view's panel on its own.
    FCtlView->Panel()->setGeometry(PnlRecorderChartBack->rect());
    PnlRecGrid->setGeometry(0, 0, std::max(0, menuWidth - KOptionsWidth), H);
    AdvGwBOptions->setGeometry(menuWidth - KOptionsWidth, 0, KOptionsWidth, H);
}

// Each button is one pixel taller than its share of H and overlaps the previous one by a pixel, so
// shared borders coincide. For H = 100: width 12, remainder 4, tops -1, 12, 25, 38, 51, 63, 75,
// 87, and the last height is 100 - 87 = 13.
void TCtlRecorderChart::LayoutButtons() {
    const int H = PnlButtons->height();
    const int width = H / 8;
    const int m = H % 8;
    int top = -1;
    for (int i = 0; i < KButtons; ++i) {
        QToolButton* picture = FImages[static_cast<std::size_t>(i)];
        int height = width + 1 + (i < m ? 1 : 0);
        // The last one reaches the panel's last row.
        if (i == KButtons - 1) {
            height = H - top;
        }
        picture->setGeometry(-1, top, width, height);
        // Icons are redrawn only when at least one pixel of room is left inside the 2-pixel
        // margins.
        if (width > 4 && height > 4) {
            const QSize room(width - 4, height - 4);
            picture->setIcon(GlyphPicture(QString::fromUtf8(KButtonGlyphs[i]), room, PnlButtons->font()));
            picture->setIconSize(room);
        }
        picture->raise();
        top += height - 1;
    }
    // The pictures' side borders fall outside the panel.
    PnlButtons->resize(std::max(0, width - 2), H);
}

int TCtlRecorderChart::GridFontSize(int Width, int Height) {
    // Both ratios scale 9 points to a 160x140 grid, and the smaller one wins. For example, w = 160
    // and h = 280 give min(18, 9) = 9.
    return static_cast<int>(std::min(Round(Height / 140.0 * 9), Round(Width / 160.0 * 9)));
}

int TCtlRecorderChart::Columns() const {
    const TConfigSectionRecorder* settings = FRecorder ? FRecorder->RecorderSettings() : nullptr;
    // Four columns show channels 0 to 15; two columns (settings present and TwinView off) show
    // channels 0 to 7. Without a recorder or settings the grid has four.
    return settings && !settings->TwinView() ? 2 : 4;
}

// Columns 0 and 1 hold channels 0 to 7 by row, columns 2 and 3 hold channels 8 to 15; for example,
// row 3 with column 3 gives channel 11.
int TCtlRecorderChart::CellChannel(int Row, int Column) const {
    if (Row < 0 || Row >= 8 || Column < 0 || Column >= AGdRecValues->columnCount()) {
        return -1;
    }
    return Column < 2 ? Row : Row + 8;
}

void TCtlRecorderChart::LayoutGrid() {
    // The flag stops nested calls, for instance from resize events raised while the grid is
    // resized here, and the calls made during UpdateCyclicValues.
    if (FUpdatingGrid) {
        return;
    }
    FUpdatingGrid = true;
    AGdRecValues->setGeometry(PnlRecGrid->rect());
    // Before the table is shown its viewport has no width, so the panel's width is used instead.
    const int w = AGdRecValues->viewport()->width() > 0 ? AGdRecValues->width() : PnlRecGrid->width();
    const int h = PnlRecGrid->height();
    const int columns = Columns();
    // Items are dropped and re-created only when the column count changes; otherwise sizes and
    // fonts alone are updated.
    const bool changed = AGdRecValues->columnCount() != columns;
    if (changed) {
        AGdRecValues->clear();
        AGdRecValues->setColumnCount(columns);
    }
    if (columns == 4) {
        // Two 18-pixel check-box columns, with the rest split evenly; for example, w = 160 gives
        // 62-pixel value columns.
        const int half = std::max(0, (w - 36) / 2);
        for (const auto& [c, width] :
             {std::pair{0, 18}, std::pair{1, half}, std::pair{2, 18}, std::pair{3, half}}) {
            AGdRecValues->setColumnWidth(c, width);
        }
    } else {
        AGdRecValues->setColumnWidth(0, 18);
        AGdRecValues->setColumnWidth(1, std::max(0, w - 13));
    }
    // Eight rows of equal height; the first rows take the remainder.
    for (int r = 0; r < 8; ++r) {
        // For example, h = 100 gives rows of 13, 13, 13, 13, 12, 12, 12, 12.
        AGdRecValues->setRowHeight(r, h / 8 + (r < h % 8 ? 1 : 0));
    }
    const int size = std::max(1, GridFontSize(w, h));
    if (changed) {
        // Each channel's value goes in the odd column and its check box to its left, 16 channels
        // with four columns or 8 with two.
        for (int channel = 0; channel < columns / 2 * 8; ++channel) {
            const int row = channel % 8;
            const int col = channel < 8 ? 1 : 3;
            auto* value = new QTableWidgetItem;
            value->setTextAlignment(Qt::AlignCenter);
            AGdRecValues->setItem(row, col, value);
            auto* box = new QTableWidgetItem;
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            box->setCheckState(Qt::Unchecked);
            AGdRecValues->setItem(row, col - 1, box);
        }
        // New items need the window background and channel colours.
        UpdateControlColors();
    }
    QFont font = AGdRecValues->font();
    font.setPointSize(size);
    AGdRecValues->setFont(font);
    // Only the value items are bold; the check boxes use the table's plain font.
    for (int channel = 0; channel < columns / 2 * 8; ++channel) {
        if (QTableWidgetItem* value = AGdRecValues->item(channel % 8, channel < 8 ? 1 : 3)) {
            QFont bold = font;
            bold.setBold(true);
            value->setFont(bold);
        }
    }
    FUpdateGridSizeRequired = false;
    FUpdatingGrid = false;
}

// ------------------------------------------------------------------------------------------------
// Right-hand part

bool TCtlRecorderChart::RecorderMenuVisible() const {
    // Using isHidden reflects the panel's own flag even while the chart itself is not on screen.
    return !PnlRecorderMenu->isHidden();
}

void TCtlRecorderChart::ShowRecorderMenu(bool Visible, bool Publish) {
    PnlRecorderMenu->setVisible(Visible);
    PnlShowHide->setText(Visible ? QStringLiteral(">") : QStringLiteral("<"));
    if (TConfigSectionShowHide* section = ShowHideSection()) {
        try {
            // The setting is stored under the object name, the same key the constructor
            // registered.
            section->SetShowHideSetting(objectName(), Visible);
        } catch (const EProgrammingError&) {
            // Not registered (no settings store when the chart was made): nothing to keep.
        }
    }
    LayoutControl();
    // Only the user's click publishes; messages from other charts and stored settings apply with
    // Publish false, so no echo loop arises.
    if (Publish && ::MessageQueue) {
        ::MessageQueue->Publish(this, Visible ? KPanelSmallShow : KPanelSmallHide);
    }
}

void TCtlRecorderChart::PnlShowHideClick() {
    ShowRecorderMenu(!RecorderMenuVisible(), true);
}

void TCtlRecorderChart::OnPanelSmall(const TMessageParams& Params, bool Visible) {
    // Ignores its own message, since the sender has already applied the change.
    if (Params.Sender() != this) {
        ShowRecorderMenu(Visible, false);
    }
}

// ------------------------------------------------------------------------------------------------
// Grid and channel menu

void TCtlRecorderChart::CellClicked(int Row, int Column) {
    const int channel = CellChannel(Row, Column);
    if (channel < 0) {
        return;
    }
    TCtlRecorderPanel* panel = FCtlView->CtlPanel();
    // Even columns are check boxes: the click goes to the panel's visibility box. Odd columns open
    // the channel menu at the cell's top-left corner, with the 1-based channel.
    if (Column % 2 == 0) {
        // As the user's click: the panel tells the views.
        panel->GetValue(channel).CVisible->click();
        return;
    }
    const QRect cell = AGdRecValues->visualRect(AGdRecValues->model()->index(Row, Column));
    panel->PopupChannelMenu(channel + 1, AGdRecValues->viewport()->mapToGlobal(cell.topLeft()));
}

void TCtlRecorderChart::ChannelMenuAboutToShow() {
    TCtlRecorderPanel* panel = FCtlView->CtlPanel();
    QMenu* menu = panel->PopMnChannels();
    // The menu's Tag holds the 1-based channel; an out-of-range channel adds nothing.
    const int channel = menu->property("Tag").toInt() - 1;
    if (channel < 0 || channel >= panel->ValuesCount()) {
        return;
    }
    const TRecorderValueInfo& info = panel->GetValue(channel);
    // New items go before the first existing action, so they head the menu, followed by a
    // separator; with an empty menu they are appended.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto* show = new QAction(::Translate("Show or hide graph"), menu);
    show->setObjectName(QStringLiteral("MnIShowHideGraph"));
    show->setCheckable(true);
    show->setChecked(info.CVisible->isChecked());
    // The guarded pointer makes the item do nothing if the check box is gone by the time it is
    // triggered.
    QPointer<QCheckBox> visible(info.CVisible);
    connect(show, &QAction::triggered, menu, [visible] {
        if (visible) {
            visible->click();
        }
    });
    menu->insertAction(first, show);
    // The reading permission item appears only while the panel's box exists and is not hidden, and
    // it copies that box's tooltip, check state and enabled state.
    if (info.CAllow && !info.CAllow->isHidden()) {
        auto* allow = new QAction(info.CAllow->toolTip(), menu);
        allow->setObjectName(QStringLiteral("MnIAllowReading"));
        allow->setCheckable(true);
        allow->setChecked(info.CAllow->isChecked());
        allow->setEnabled(info.CAllow->isEnabled());
        QPointer<QCheckBox> box(info.CAllow);
        connect(allow, &QAction::triggered, menu, [box] {
            if (box) {
                box->click();
            }
        });
        menu->insertAction(first, allow);
    }
    menu->insertSeparator(first);
}

// ------------------------------------------------------------------------------------------------
// Views

void TCtlRecorderChart::RecorderSettingsChanged() {
    // Runs LayoutGrid, which rebuilds the items when TwinView changes the column count, and then
    // applies the new colours.
    UpdateControlSize(AGdRecValues);
    UpdateControlColors();
}

void TCtlRecorderChart::InitDependencies() {
    // Bindings come from the controller, or are null without one.
    FCtlView->CtlPanel()->SetAllowsBindings(::OrvexController ? ::OrvexController->FAllowsBindings : nullptr);
    // Subscribes once; FSubscribed also tells the destructor whether to unsubscribe.
    if (!FSubscribed && ::MessageQueue) {
        ::MessageQueue->Subscribe(KPanelSmallShow, false,
                                  TMessageHandler(this, &TCtlRecorderChart::OnPanelSmallShow));
        ::MessageQueue->Subscribe(KPanelSmallHide, false,
                                  TMessageHandler(this, &TCtlRecorderChart::OnPanelSmallHide));
        FSubscribed = true;
    }
}

void TCtlRecorderChart::PrepareControls(TResizeHelper* AHelper) {
    if (!AHelper) {
        return;
    }
    // The view's panel, all its descendants and the button pictures are left out of the helper's
    // scaling, because the chart lays them out itself.
    AHelper->AddIgnoredControl(FCtlView->Panel(), true, true);
    for (QWidget* w : FCtlView->Panel()->findChildren<QWidget*>()) {
        AHelper->AddIgnoredControl(w, false, false);
    }
    for (QToolButton* picture : FImages) {
        AHelper->AddIgnoredControl(picture, false, false);
    }
}

void TCtlRecorderChart::UpdateControlColors() {
    // Without Styles, the table cells keep the palette's window colour and the panels are not
    // recoloured.
    const QColor window =
        ::Styles ? ColorToQColor(::Styles->CustomWindowColor()) : palette().color(QPalette::Window);
    if (::Styles) {
        for (QWidget* w : {PnlControl, PnlRecorderMenu}) {
            SetPanelColor(w, ::Styles->CustomWindowColor());
        }
    }
    const TConfigSectionRecorder* settings = FRecorder ? FRecorder->RecorderSettings() : nullptr;
    // Colours are indexed by channel, 0 to 15, with the standard set used when there are no
    // settings.
    const TRecorderColorArray& colors = settings ? settings->Colors() : StandardRecorderColors;
    for (int channel = 0; channel < AGdRecValues->columnCount() / 2 * 8; ++channel) {
        const int row = channel % 8;
        const int col = channel < 8 ? 1 : 3;
        if (QTableWidgetItem* value = AGdRecValues->item(row, col)) {
            value->setForeground(ColorToQColor(colors[static_cast<std::size_t>(channel)]));
            value->setBackground(window);
        }
        if (QTableWidgetItem* box = AGdRecValues->item(row, col - 1)) {
            box->setBackground(window);
        }
    }
}

void TCtlRecorderChart::UpdateControlSize(QWidget* AControl) {
    // A rescaling that leaves the chart's size as it was (a window shown again) puts the recorded
    // bounds back and no size change lays the chart out: it lays itself out here.
    if (!AControl) {
        // A null AControl means the whole chart: every step below runs.
        LayoutControl();
    }
    QWidget* scroll = FCtlView->Panel()->findChild<QWidget*>(QStringLiteral("ScrBRecView"));
    if (!AControl || AControl == scroll) {
        FCtlView->ScrBRecViewResize();
        FCtlView->UpdateFonts();
    }
    if (!AControl || AControl == FCtlView->Panel()) {
        FCtlView->ResizeValuesPanel();
    }
    if (!AControl || AControl == AGdRecValues) {
        LayoutGrid();
    }
    if (AControl == PnlButtons) {
        LayoutButtons();  // with the rest of the chart when nil
    }
}

void TCtlRecorderChart::RetranslateUI() {
    FCtlView->RetranslateUI();
    TCtlRecorderPanel* panel = FCtlView->CtlPanel();
    // The loop is bounded both by the panel's values and by the grid's channels (8 or 16).
    for (int channel = 0; channel < std::min(panel->ValuesCount(), AGdRecValues->columnCount() / 2 * 8);
         ++channel) {
        if (QTableWidgetItem* value = AGdRecValues->item(channel % 8, channel < 8 ? 1 : 3)) {
            value->setText(panel->GetValue(channel).AValue->text());
        }
    }
    const QString caption = ::Translate("ACTIONS");
    QStringList letters;
    // The translated caption is written one letter per line, to fit the 20-pixel-wide options
    // button.
    for (const QChar c : caption) {
        letters << QString(c);
    }
    AdvGwBOptions->setText(letters.join(QLatin1Char('\n')));
}

void TCtlRecorderChart::UpdateCyclicValues() {
    FCtlView->RefreshView(false, FRecorder && FRecorder->Recording());
    TCtlRecorderPanel* panel = FCtlView->CtlPanel();
    // The flag keeps LayoutGrid from running while the items are being changed.
    FUpdatingGrid = true;
    for (int channel = 0; channel < std::min(panel->ValuesCount(), AGdRecValues->columnCount() / 2 * 8);
         ++channel) {
        const int row = channel % 8;
        const int col = channel < 8 ? 1 : 3;
        const TRecorderValueInfo& info = panel->GetValue(channel);
        if (QTableWidgetItem* box = AGdRecValues->item(row, col - 1)) {
            const Qt::CheckState state = info.CVisible->isChecked() ? Qt::Checked : Qt::Unchecked;
            // The check state and the text are written only when they differ, so unchanged cells
            // are left alone. The tooltip is refreshed only together with the text.
            if (box->checkState() != state) {
                box->setCheckState(state);
            }
        }
        if (QTableWidgetItem* value = AGdRecValues->item(row, col)) {
            if (value->text() != info.AValue->text()) {
                value->setText(info.AValue->text());
                value->setToolTip(info.AValue->toolTip());
            }
        }
    }
    FUpdatingGrid = false;
}

void TCtlRecorderChart::UpdateUI(bool ViewActive) {
    // The hidden actions follow the view's state on every call, while the dependencies, menu and
    // hints are set up only when the view is active and a controller exists.
    FCtlView->EnableHiddenActions(Caption(), ViewActive);
    if (!ViewActive || !::OrvexControllerVcl) {
        return;
    }
    InitDependencies();
    // The recorder popup is attached once, on the first active update that finds it.
    if (::OrvexMenus && !AdvGwBOptions->menu()) {
        AdvGwBOptions->setMenu(::OrvexMenus->Menu(QStringLiteral("PopMnRecorder")));
    }
    for (int i = 0; i < KButtons; ++i) {
        const TAction* action = ::OrvexControllerVcl->Action(ButtonActions[static_cast<std::size_t>(i)]);
        if (!action) {
            continue;
        }
        // The hint falls back to the caption and gets the shortcut appended in parentheses, in
        // native key-sequence text.
        QString hint = action->Hint().isEmpty() ? action->Caption() : action->Hint();
        if (action->ShortCut() != 0) {
            hint += Format(QStringLiteral(" (%s)"),
                           {ShortCutToKeySequence(action->ShortCut()).toString(QKeySequence::NativeText)});
        }
        FImages[static_cast<std::size_t>(i)]->setToolTip(hint);
    }
}
