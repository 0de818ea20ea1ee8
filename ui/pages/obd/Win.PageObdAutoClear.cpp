/*
 * Builds the OBD auto-clear page. Two allowed-code lists (Basic and Direct, filled from the static
 * code tables through TCustom::SetCustomOBDCodes) feed a selected-codes list, which FSelectedCodes
 * mirrors together with the 1-based user table FOBDACEUserTable. The saved table fills a read-only
 * list of additional codes. Selecting or removing codes changes FSelectedCodes and writes the
 * table under a section lock; the table bindings then call UserCodeChanged and SaveTableChanged,
 * which refill the lists through FillCodeList and refresh the marks. One delegate paints all four
 * lists, taking counter prefixes from ItemPrefix. The constructor runs CreateControls,
 * BindControls, ReloadCodeLists and ActiveListChanged in that order.
 */
#include "Win.PageObdAutoClear.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvSmoothTabPager.h"
#include "App.Custom.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Win.ObdPageParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <algorithm>

using namespace ObdPageParts;

namespace ObdAutoClearCodes {

// The Basic tab's codes. The list is built once, on first use, and ReloadCodeLists passes it
// through TCustom::SetCustomOBDCodes into FAllowedCodesCommon.
const QStringList& Basic() {
    static const QStringList codes = {
        "P0133", "P0139", "P013A", "P013B", "P013C", "P013D", "P013E", "P013F", "P0140", "P014A", "P014B",
        "P014C", "P014D", "P014E", "P014F", "P0153", "P0159", "P015A", "P015B", "P015C", "P015D", "P0160",
        "P0420", "P0421", "P0422", "P0423", "P0430", "P0431", "P0432", "P0433", "P0441", "P0442", "P0455",
        "P0456", "P0460", "P0461", "P2065", "P2066", "P2096", "P2097", "P2098", "P2099", "P2187", "P2188",
        "P2189", "P2190", "P219A", "P219B", "P21F8", "P21F9", "P21FA", "P21FB", "P23FE", "P23FF", "P25B0",
        "P25B1", "P25B2", "P1103", "P144A", "P144B", "P144C", "P1450"};
    return codes;
}

// The Direct tab's codes; ReloadCodeLists turns them into FAllowedCodesDI in the same way.
const QStringList& Direct() {
    static const QStringList codes = {
        "P0002", "P0087", "P0088", "P0089", "P008A", "P008B", "P0090", "P016E", "P016F", "P0190", "P0191",
        "P01C4", "P01C8", "P01C9", "P0263", "P0266", "P0269", "P0272", "P0275", "P0278", "P0281", "P0284",
        "P029A", "P029E", "P02A2", "P02A6", "P02AA", "P02AE", "P02B2", "P02B6", "P029B", "P029F", "P02A3",
        "P02A7", "P02AB", "P02AF", "P02B3", "P02B7", "P02CC", "P02CE", "P02D0", "P02D2", "P02D4", "P02D6",
        "P02D8", "P02DA", "P02CD", "P02CF", "P02D1", "P02D3", "P02D5", "P02D7", "P02D9", "P02DB", "P02EE",
        "P02EF", "P02F0", "P02F1", "P02F2", "P02F3", "P02F4", "P02F5", "P0607", "P0611", "P069E", "P219C",
        "P219D", "P219E", "P219F", "P21A0", "P21A1", "P21A2", "P21A3", "P2284", "P228C", "P228D", "P229A",
        "P229B", "P2293", "P2294", "P233A", "P233D", "P23F2", "P23F3", "P23F4", "P23F5", "P23F6", "P23F7",
        "P23F8", "P23F9", "P2539", "P2541", "P2635", "P2636", "P268A", "P2C52", "P2C54", "P2C56", "P2C58",
        "P2C5A", "P2C5C", "P2C5E", "P2C60", "P2C53", "P2C55", "P2C57", "P2C59", "P2C5B", "P2C5D", "P2C5F",
        "P2C61", "P10A3", "P10A5", "P10A7", "P10A9", "P10AB", "P10AD", "P10AF", "P10B1", "P10A4", "P10A6",
        "P10A8", "P10AA", "P10AC", "P10AE", "P10B0", "P10B2", "P1166", "P12A4", "P14AE", "P1934", "P306A",
        "P30D4"};
    return codes;
}

QString CounterText(int Counter) {
    // Caps the shown counter: 254 gives "254", while 255 and 300 both give ">=255".
    return Counter > 254 ? QStringLiteral(">=255") : QString::number(Counter);
}

}  // namespace ObdAutoClearCodes

using namespace ObdAutoClearCodes;

namespace {

// Every binding of this page is registered under this category.
const QString KCategory = QStringLiteral("PageObdAutoClear");
// The line break used in all message texts on this page.
const QString KCrLf = QStringLiteral("\r\n");
// Colours of the lists and the messages ($BBGGRR).
constexpr TColor KListColor = 0xE3E3E3;
// The allowed lists switch to this darker grey when the selected table is full;
// RefreshAllowedMarks chooses between the two.
constexpr TColor KListFullColor = 0xC0C0C0;
constexpr TColor KSelectedItem = 0x00FFFF;        // RGB FFFF00
constexpr TColor KUnavailableText = 0x808080;     // RGB 808080
constexpr TColor KAllowedDescription = 0xFF0000;  // RGB 0000FF
constexpr TColor KChosenDescription = 0x0000FF;   // RGB FF0000
constexpr TColor KNoticeColor = 0x0080FF;         // RGB FF8000
constexpr TColor KNoteColor = 0xF2A677;           // RGB 77A6F2
constexpr TColor KWarningColor = 0x0000FF;        // RGB FF0000
constexpr TColor KErrorColor = 0xFF00FF;          // RGB FF00FF
constexpr TColor KClearedColor = 0x00FF00;        // RGB 00FF00
constexpr TColor KDebugPanelColor = 0xD2FFFF;     // RGB FFFFD2
// The item role that marks an allowed code as already selected.
constexpr int KMarkRole = Qt::UserRole + 1;

// The shared warning sentence, asked before any change that resets the counters.
const char* const KCountersText =
    "Continuation will result in clearing remembered additional trouble codes and reset all counters.";

QString CountersQuestion() {
    // The warning, a blank line, then "Continue?", each part translated separately.
    return ::Translate(KCountersText) + KCrLf + KCrLf + ::Translate("Continue?");
}

void SetBackground(QWidget* Widget, TColor Color) {
    // Both Window and Base are set, so a plain widget and a list's viewport take the colour.
    // Auto-fill is needed for the plain widget to paint its background at all.
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    palette.setColor(QPalette::Base, ColorToQColor(Color));
    Widget->setPalette(palette);
    Widget->setAutoFillBackground(true);
}

void SetTextColor(QLabel* Label, TColor Color) {
    // A style sheet: the resize helper puts the designed font back on every rescaling.
    Label->setStyleSheet(Color == clDefault
                             ? QString()
                             : QStringLiteral("QLabel { color: %1; }").arg(ColorToQColor(Color).name()));
}

TAdvGlowButton* GlowButton(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top,
                           int Width, int Height) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->SetCaption(Caption);
    button->setGeometry(Left, Top, Width, Height);
    return button;
}

QListWidget* CodeList(QWidget* Parent, const char* Name) {
    // The list fills its parent and is client-aligned, so it follows the tab's size. Extended
    // selection lets the select and remove buttons act on several rows at once.
    auto* list = new QListWidget(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setGeometry(0, 0, Parent->width(), Parent->height());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setMouseTracking(true);
    SetAlign(list, alClient);
    return list;
}

}  // namespace

// One drawing routine for all four lists: counter prefix, bold code, coloured description.
class TCodeListDelegate : public QStyledItemDelegate {
public:
    // FAllowed is true for the two allowed-code lists and only changes the description colour; the
    // delegate's parent is the list.
    TCodeListDelegate(TPageObdAutoClear* Page, QListWidget* List, bool Allowed)
        : QStyledItemDelegate(List), FPage(Page), FList(List), FAllowed(Allowed) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // Selected rows use KSelectedItem. Other rows use the list's "ListColor" property, which
        // RefreshAllowedMarks switches between the normal and the full colour.
        const bool selected = Option.state & QStyle::State_Selected;
        const TColor listColor = TColor(FList->property("ListColor").toInt());
        Painter->fillRect(Option.rect, ColorToQColor(selected ? KSelectedItem : listColor));
        // Rows past the list's count get only the background.
        if (Index.row() >= FList->count()) {
            return;
        }
        // A row is shown as unavailable when it is marked as already selected or when the list is
        // disabled; the destructor disables the lists.
        const bool available = !Index.data(KMarkRole).toBool() && FList->isEnabled();
        const QString text = Index.data(Qt::DisplayRole).toString();
        // The text is split at the first blank. Example: "P0420 text" in the selected list with
        // counter 3 gives "[3] P0420: " in bold, then "text". Text with no blank is drawn whole in
        // bold with no description.
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString code = FPage->ItemPrefix(FList, Index.row()) +
                             (blank < 0 ? text : text.left(blank) + QStringLiteral(": "));
        const QString description = blank < 0 ? QString() : text.mid(blank + 1);
        QFont bold = Option.font;
        bold.setBold(true);
        QRect rect = Option.rect.adjusted(2, 0, 0, 0);
        Painter->save();
        Painter->setFont(bold);
        Painter->setPen(ColorToQColor(available ? clBlack : KUnavailableText));
        const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
        QRect drawn;
        // The drawn rectangle tells where the bold part ends, so the description starts one pixel
        // to the right of it.
        Painter->drawText(rect, flags, code, &drawn);
        rect.setLeft(drawn.right() + 1);
        Painter->setFont(Option.font);
        // The selected and saved lists use KChosenDescription. The allowed lists use
        // KAllowedDescription, or grey for unavailable rows.
        TColor descColor = KChosenDescription;
        if (FAllowed) {
            descColor = available ? KAllowedDescription : KUnavailableText;
        }
        Painter->setPen(ColorToQColor(descColor));
        Painter->drawText(rect, flags, description);
        // Restoring undoes the bold font and the pen changes, so the next row and the base
        // painting start clean.
        Painter->restore();
    }

    // Item height: "Ag" in the list's font; the width makes the horizontal scroll extent.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        // The width measures the prefix, the text and an extra "x" in bold, plus 4 px, so the
        // horizontal scroll range covers the widest row. The height comes from the plain font's
        // metrics.
        QFont bold = Option.font;
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QString text = FPage->ItemPrefix(FList, Index.row()) + Index.data(Qt::DisplayRole).toString();
        return {metrics.horizontalAdvance(text + QStringLiteral("x")) + 4,
                QFontMetrics(Option.font).height()};
    }

private:
    // Supplies the counter prefixes through ItemPrefix for both painting and sizing.
    TPageObdAutoClear* FPage;
    // The list this delegate paints; its "ListColor" property and enabled state are read on each
    // paint.
    QListWidget* FList;
    bool FAllowed;
};

// Widgets are created before the bindings that refer to them. The lists are filled only after
// binding, and both pagers are reset to their first tab so ActiveListChanged starts on the Basic
// list.
TPageObdAutoClear::TPageObdAutoClear(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageObdAutoClear"));
    setWindowTitle(QStringLiteral("PageObdAutoClear"));
    CreateControls();
    BindControls();
    TModuleOBD* obd = Module();
    const bool debug = obd && obd->Debug();
    // Without a module, debug counts as false, so the debug switch stays hidden and disabled.
    ChBOBDACEDebug->setEnabled(debug);
    ChBOBDACEDebug->setVisible(debug);
    ReloadCodeLists();
    AdvSmTbPgAutoClear->SetActivePageIndex(0);
    AdvSmTbPgAutoClearRight->SetActivePageIndex(0);
    ActiveListChanged();
}

TPageObdAutoClear::~TPageObdAutoClear() {
    // The lists go first: their bindings must not redraw them while the page is freed.
    for (QListWidget* list : {LiBAllowedCodesCommon, LiBAllowedCodesDI, LiBSelectedCodes, LiBSavedCodes}) {
        list->setEnabled(false);
    }
    // Unbinds every control under the page panel, which holds all of this page's widgets.
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

TModuleOBD* TPageObdAutoClear::Module() const {
    // Null without a manager or an OBD module; most callers check for it before use.
    return OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
}

void TPageObdAutoClear::CreateControls() {
    // All geometry is absolute on a 796 x 402 panel. Object names are set here so that later
    // lookups by findChild find them ("PnlCaptions", "PnlSettings", "PnlInfo",
    // "AdvPanelOBDStatus", "MemACEinfoEmpty").
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- captions: mode, templates, debug switch
    auto* captions = new QWidget(page);
    captions->setObjectName(QStringLiteral("PnlCaptions"));
    captions->setGeometry(0, 0, 796, 34);
    LblAllowedCodes = Label(captions, "LblAllowedCodes", QStringLiteral("Allowed codes:"), 8, 8, 120, 20);
    GwBOBDACEtype = GlowButton(captions, "GwBOBDACEtype", QStringLiteral("Select"), 266, 4, 240, 26);
    AdvGwBMapCorrsOptions =
        GlowButton(captions, "AdvGwBMapCorrsOptions", QStringLiteral("Templates"), 514, 4, 150, 26);
    AdvGwBMapCorrsOptions->SetDropDownButton(true);
    ChBOBDACEDebug = CheckBox(captions, "ChBOBDACEDebug", QStringLiteral(".ACE"), 716, 8, 70, 20);
    // The debug panel covers the right-hand pager's rectangle, (412, 34, 376, 232). It is shown
    // only when the module is in debug mode and the box is checked.
    connect(ChBOBDACEDebug, &QCheckBox::clicked, this, [this] {
        TModuleOBD* obd = Module();
        AdvSmPanelOBDACEDebug->setVisible(obd && obd->Debug() && ChBOBDACEDebug->isChecked());
    });

    // --- allowed codes
    AdvSmTbPgAutoClear = new TAdvSmoothTabPager(page);
    AdvSmTbPgAutoClear->setObjectName(QStringLiteral("AdvSmTbPgAutoClear"));
    AdvSmTbPgAutoClear->setGeometry(8, 34, 252, 232);
    // Tab 0 is Basic and tab 1 is Direct; ActiveListChanged treats index 1 as the Direct list.
    QWidget* basic = AdvSmTbPgAutoClear->AddPage(QStringLiteral("Basic"));
    basic->setObjectName(QStringLiteral("AdvSmTbPage1Common"));
    QWidget* direct = AdvSmTbPgAutoClear->AddPage(QStringLiteral("Direct"));
    direct->setObjectName(QStringLiteral("AdvSmTbPage3Direct"));
    AdvSmTbPgAutoClear->SetActivePageIndex(0);
    LiBAllowedCodesCommon = CodeList(basic, "LiBAllowedCodesCommon");
    LiBAllowedCodesDI = CodeList(direct, "LiBAllowedCodesDI");

    // --- list buttons and options
    auto* settings = new QWidget(page);
    settings->setObjectName(QStringLiteral("PnlSettings"));
    settings->setGeometry(264, 40, 144, 226);
    BtnSelectCodes = GlowButton(settings, "BtnSelectCodes", QStringLiteral("-> Select ->"), 2, 24, 140, 30);
    BtnRemoveCodes =
        GlowButton(settings, "BtnRemoveCodes", QStringLiteral("Remove selected"), 2, 62, 140, 28);
    BtnRemoveAllCodes =
        GlowButton(settings, "BtnRemoveAllCodes", QStringLiteral("Remove all"), 2, 94, 140, 28);
    BtnOBDACEClearCodesAndCounters = GlowButton(settings, "BtnOBDACEClearCodesAndCounters",
                                                QStringLiteral("Clear error counters"), 2, 132, 140, 28);
    // Hidden until the binding to FOBDIgnitionAutoClear makes it visible.
    PnlIsOBDIgnitionAutoClear = new QWidget(settings);
    PnlIsOBDIgnitionAutoClear->setObjectName(QStringLiteral("PnlIsOBDIgnitionAutoClear"));
    PnlIsOBDIgnitionAutoClear->setGeometry(56, 170, 32, 32);
    StIIsOBDIgnitionAutoClear = new TAdvSmoothStatusIndicator(PnlIsOBDIgnitionAutoClear);
    StIIsOBDIgnitionAutoClear->setObjectName(QStringLiteral("StIIsOBDIgnitionAutoClear"));
    StIIsOBDIgnitionAutoClear->SetFillColor(clRed);
    StIIsOBDIgnitionAutoClear->setGeometry(2, 2, 28, 28);
    // This page filters the indicator's events, so eventFilter can catch a left double-click on
    // it.
    StIIsOBDIgnitionAutoClear->installEventFilter(this);
    PnlIsOBDIgnitionAutoClear->hide();
    // Parented to the page, not to the settings panel, so it lies below both pagers.
    ChBLimitedPendingAutoClearOBD =
        CheckBox(page, "ChBLimitedPendingAutoClearOBD",
                 QStringLiteral("Prevent frequent clearing of pending OBD errors"), 268, 268, 520, 20);
    connect(BtnSelectCodes, &QAbstractButton::clicked, this, [this] { BtnSelectCodesClick(); });
    // Both remove buttons share one handler; the flag tells whether to remove all codes or only
    // the rows selected in the list.
    connect(BtnRemoveCodes, &QAbstractButton::clicked, this, [this] { BtnRemoveCodesClick(false); });
    connect(BtnRemoveAllCodes, &QAbstractButton::clicked, this, [this] { BtnRemoveCodesClick(true); });

    // --- selected and additional codes, ignition options
    AdvSmTbPgAutoClearRight = new TAdvSmoothTabPager(page);
    AdvSmTbPgAutoClearRight->setObjectName(QStringLiteral("AdvSmTbPgAutoClearRight"));
    AdvSmTbPgAutoClearRight->setGeometry(412, 34, 376, 232);
    // Right pager tabs: 0 is selected codes, 1 is additional codes, 2 is ignition. RefreshTabMarks
    // marks tabs 0 and 1 by index, and RetranslateUI renames tab 2.
    QWidget* user = AdvSmTbPgAutoClearRight->AddPage(QStringLiteral("Selected codes"));
    user->setObjectName(QStringLiteral("AdvSmTbPageR1UserCodes"));
    QWidget* save = AdvSmTbPgAutoClearRight->AddPage(QStringLiteral("Additional codes"));
    save->setObjectName(QStringLiteral("AdvSmTbPageR2SaveCodes"));
    QWidget* options = AdvSmTbPgAutoClearRight->AddPage(QStringLiteral("Ignition  "));
    options->setObjectName(QStringLiteral("AdvSmTbPageR3Options"));
    AdvSmTbPgAutoClearRight->SetActivePageIndex(0);
    // Each list tab gets a top-aligned 22 px header with a count label and a client-aligned body
    // that holds the list.
    for (QWidget* tab : {user, save}) {
        auto* header = new QWidget(tab);
        header->setObjectName(tab == user ? QStringLiteral("PnlSupportedCount")
                                          : QStringLiteral("FwPSavedCodes"));
        header->setGeometry(0, 0, tab->width(), 22);
        SetAlign(header, alTop);
        auto* body = new QWidget(tab);
        body->setGeometry(0, 22, tab->width(), tab->height() - 22);
        SetAlign(body, alClient);
        if (tab == user) {
            Label(header, "LblSupportedCountCaption", QStringLiteral("Number of selected codes:"), 4, 2, 180,
                  18);
            LblSupportedCount = Label(header, "LblSupportedCount", QStringLiteral("0/20"), 186, 2, 60, 18);
            LiBSelectedCodes = CodeList(body, "LiBSelectedCodes");
        } else {
            Label(header, "LblSavedCodesCaption", QStringLiteral("Number of additional codes:"), 4, 2, 180,
                  18);
            LblSavedCodesValue = Label(header, "LblSavedCodesValue", QStringLiteral("0/10"), 186, 2, 50, 18);
            PnlMaxCodesSaveTable = new QWidget(header);
            PnlMaxCodesSaveTable->setObjectName(QStringLiteral("PnlMaxCodesSaveTable"));
            // Put at the header's right edge; UpdateControlSize moves it back there whenever the
            // header's width changes.
            PnlMaxCodesSaveTable->setGeometry(header->width() - 40, 0, 40, 22);
            LblMaxCodesSaveTable =
                ValuePanel(PnlMaxCodesSaveTable, "LblMaxCodesSaveTable", QString(), 2, 1, 36, 20);
            LiBSavedCodes = CodeList(body, "LiBSavedCodes");
        }
    }
    auto* explanation =
        Label(options, "LblIgnitionWithoutCodesAutoClear",
              QStringLiteral("Enabling this option will cause sending \"clear trouble codes\" "
                             "command to OBD each time the gas ECU detects ignition state and "
                             "does not detect any trouble code."),
              6, 4, 288, 90);
    explanation->setWordWrap(true);
    ChBIgnitionWithoutCodesAutoClear =
        CheckBox(options, "ChBIgnitionWithoutCodesAutoClear",
                 QStringLiteral("Clear errors on ignition if no OBD trouble codes found"), 6, 100, 364, 40);
    Label(options, "LblIgnitionWithoutCodesAutoClearCountCaption",
          QStringLiteral("Number of clears on ignition:"), 6, 148, 200, 20);
    LblIgnitionWithoutCodesAutoClearCount =
        ValuePanel(options, "LblIgnitionWithoutCodesAutoClearCount", QStringLiteral("0"), 210, 146, 70, 22);

    // --- status
    auto* info = new QWidget(page);
    info->setObjectName(QStringLiteral("PnlInfo"));
    info->setGeometry(8, 268, 252, 130);
    LblOBDACEwarnPetrol = Label(info, "LblOBDACEwarnPetrol",
                                QStringLiteral("NOTICE! Auto-Clear does not work on PETROL"), 0, 0, 252, 40);
    LblOBDACEwarnPetrol->setAlignment(Qt::AlignCenter);
    LblOBDACEwarnPetrol->setWordWrap(true);
    auto* status = new TAdvGroupBox(info);
    status->setObjectName(QStringLiteral("PnlStatus"));
    status->setGeometry(0, 44, 252, 84);
    // The disabled mark and the in-progress panel share one 32 x 32 square. The in-progress panel,
    // created later and so stacked above, covers the mark while FLocalOBDAutoClrErrsActive shows
    // it.
    auto* disabled = ValuePanel(status, "PnlOBDACEstatusDisabled", QStringLiteral("-"), 8, 10, 32, 32);
    disabled->setToolTip(QStringLiteral("Auto-Clear disabled"));
    PnlOBDACEstatusInProgress = new QWidget(status);
    PnlOBDACEstatusInProgress->setObjectName(QStringLiteral("PnlOBDACEstatusInProgress"));
    PnlOBDACEstatusInProgress->setGeometry(8, 10, 32, 32);
    PnlOBDACEstatusInProgress->setToolTip(QStringLiteral("Auto-Clear activity indicator"));
    // A grey square lies under the green one. The green one's visibility follows
    // FOBDACEinfoInProgress, so the grey shows through when the green is hidden.
    auto* off = new QWidget(PnlOBDACEstatusInProgress);
    off->setObjectName(QStringLiteral("ShpOBDACEstatusInProgressOff"));
    off->setGeometry(0, 0, 32, 32);
    SetBackground(off, 0x808080);
    ShpOBDACEstatusInProgress = new QWidget(PnlOBDACEstatusInProgress);
    ShpOBDACEstatusInProgress->setObjectName(QStringLiteral("ShpOBDACEstatusInProgress"));
    ShpOBDACEstatusInProgress->setGeometry(0, 0, 32, 32);
    SetBackground(ShpOBDACEstatusInProgress, 0x00FF00);
    auto* ok =
        Label(PnlOBDACEstatusInProgress, "LblOBDACEstatusInProgress", QStringLiteral("OK"), 0, 0, 32, 32);
    ok->setAlignment(Qt::AlignCenter);
    PnlOBDACEstatusInProgress->hide();
    Label(status, "LblOBDACEStatusCaption", QStringLiteral("Auto-Clear status"), 48, 6, 130, 18);
    LblOBDACEStatus = Label(status, "LblOBDACEStatus", QStringLiteral("-----"), 48, 26, 196, 18);
    // Turns green while FOBDACEinfoCleared is non-zero; see its binding.
    PnlOBDStatusCntOK = new QWidget(status);
    PnlOBDStatusCntOK->setObjectName(QStringLiteral("PnlOBDStatusCntOK"));
    PnlOBDStatusCntOK->setGeometry(8, 52, 116, 24);
    Label(PnlOBDStatusCntOK, "LblOBDStatusCntOKCaption", QStringLiteral("Cleared"), 4, 3, 70, 18);
    LblOBDStatusCntOK = Label(PnlOBDStatusCntOK, "LblOBDStatusCntOK", QStringLiteral("0"), 74, 3, 40, 18);
    Label(status, "LblOBDStatusCntERRCaption", QStringLiteral("Problems"), 130, 55, 70, 18);
    LblOBDStatusCntERR = Label(status, "LblOBDStatusCntERR", QStringLiteral("0"), 204, 55, 44, 18);

    // --- the controller's messages
    auto* warnings = new TAdvGroupBox(page);
    warnings->setTitle(QStringLiteral("Warnings"));
    warnings->setObjectName(QStringLiteral("GrBOBDACEwarnings"));
    warnings->setGeometry(266, 292, 522, 106);
    // The "no warnings" panel and memo lie under the four info panels and memos, which are created
    // later and so stacked above. Whichever info flag is set shows its own panel and memo on top.
    auto* empty = ValuePanel(warnings, "PnlOBDACEinfoEmpty", QStringLiteral("-"), 8, 22, 24, 24);
    empty->setToolTip(QStringLiteral("No warnings"));
    auto* memEmpty = new QPlainTextEdit(QStringLiteral("No warnings"), warnings);
    memEmpty->setObjectName(QStringLiteral("MemACEinfoEmpty"));
    memEmpty->setGeometry(38, 22, 476, 76);
    memEmpty->setReadOnly(true);
    const struct {
        const char* Panel;
        const char* Mark;
        const char* Memo;
    } infos[] = {{"PnlOBDACEinfoNotice", "?", "MemACEinfoNotice"},
                 {"PnlOBDACEinfoNote", "!", "MemACEinfoNote"},
                 {"PnlOBDACEinfoWarning", "!", "MemACEinfoWarning"},
                 {"PnlOBDACEInfoErrors", "!", "MemACEinfoError"}};
    // InfoPanels and InfoMemos index 0 is notice, 1 is note, 2 is warning and 3 is error.
    // BindControls binds the flags and UpdateControlColors sets the colours in this same order.
    for (std::size_t i = 0; i < 4; ++i) {
        InfoPanels[i] = ValuePanel(warnings, infos[i].Panel, QLatin1String(infos[i].Mark), 8, 22, 24, 24);
        InfoPanels[i]->hide();
        InfoMemos[i] = new QPlainTextEdit(warnings);
        InfoMemos[i]->setObjectName(QLatin1String(infos[i].Memo));
        InfoMemos[i]->setGeometry(38, 22, 476, 76);
        InfoMemos[i]->setReadOnly(true);
        InfoMemos[i]->hide();
    }

    // --- debug view of the flags
    AdvSmPanelOBDACEDebug = new TAdvSmoothPanel(page);
    AdvSmPanelOBDACEDebug->setObjectName(QStringLiteral("AdvSmPanelOBDACEDebug"));
    AdvSmPanelOBDACEDebug->SetCaption(QStringLiteral("..Debug"));
    AdvSmPanelOBDACEDebug->setGeometry(412, 34, 376, 232);
    // Indices 0 to 7 are named ChBOBDACEDebug1_b0 to _b7, and every index from 8 on gets
    // ChBOBDACEDebug2_b0. The boxes are stacked 22 px apart from top 22.
    for (std::size_t i = 0; i < DebugBoxes.size(); ++i) {
        const QByteArray name =
            i < 8 ? "ChBOBDACEDebug1_b" + QByteArray::number(int(i)) : "ChBOBDACEDebug2_b0";
        DebugBoxes[i] = CheckBox(AdvSmPanelOBDACEDebug, name.constData(), QString::fromLatin1(name), 8,
                                 22 + int(i) * 22, 360, 20);
    }
    AdvSmPanelOBDACEDebug->hide();

    // The allowed lists start in KListColor and the other two in white. The delegate reads the
    // "ListColor" property, so it and the viewport background must be set together.
    for (QListWidget* list : {LiBAllowedCodesCommon, LiBAllowedCodesDI, LiBSelectedCodes, LiBSavedCodes}) {
        const bool allowed = list == LiBAllowedCodesCommon || list == LiBAllowedCodesDI;
        list->setItemDelegate(new TCodeListDelegate(this, list, allowed));
        list->setProperty("ListColor", int(allowed ? KListColor : clWhite));
        SetBackground(list->viewport(), allowed ? KListColor : clWhite);
    }
    for (QListWidget* list : {LiBAllowedCodesCommon, LiBAllowedCodesDI}) {
        // Double-clicking an allowed list selects its selected rows; double-clicking the selected
        // list removes its selected rows.
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { BtnSelectCodesClick(); });
    }
    connect(LiBSelectedCodes, &QListWidget::itemDoubleClicked, this, [this] { BtnRemoveCodesClick(false); });
    // A tab change in either pager re-reads which allowed list is active.
    const auto pagerChanged = [this](TAdvSmoothTabPager*) { ActiveListChanged(); };
    AdvSmTbPgAutoClear->OnChange = pagerChanged;
    AdvSmTbPgAutoClearRight->OnChange = pagerChanged;

    // The pointer is not kept; BindControls finds the panel again by its name "AdvPanelOBDStatus".
    CreateStatusPanel(page, 200, 130, 396, 120);
    SetAlign(page, alClient);
}

void TPageObdAutoClear::BindControls() {
    // Without a binder, binding utilities or a module, nothing is bound and the page stays static.
    TModuleOBD* obd = Module();
    if (!Binder || !BindingUtils || !obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    // Turns a member function pointer into a change handler that calls it on this page.
    const auto method = [this](void (TPageObdAutoClear::*Method)(const TVariableChange&)) {
        return [this, Method](const TVariableChange& Change) { (this->*Method)(Change); };
    };
    // The mode button is bound only when a custom parameter exists. The binding passes each menu
    // choice to CmBOBDACEtypeChanged, which decides whether to write it.
    if (Custom && Custom->FCustomOBDACEType) {
        Binder->BindCustomParam(ui->FOBDAutoClearErrorsType, Custom->FCustomOBDACEType, GwBOBDACEtype,
                                BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
                                method(&TPageObdAutoClear::CmBOBDACEtypeChanged), KCategory);
    }
    Binder->Bind(ui->FLocalOBDAutoClrErrsActive, PnlOBDACEstatusInProgress, QStringLiteral("Visible"),
                 {boReadOnly, boBoolValue}, QString(), KCategory);
    // Four variables shown as formatted text on their labels; none of them can be edited here.
    const std::pair<TVariable*, QLabel*> texts[] = {{ui->FOBDAutoClearErrorsState, LblOBDACEStatus},
                                                    {ui->FOBDAutoClearErrorsCountOK, LblOBDStatusCntOK},
                                                    {ui->FOBDAutoClearErrorsCountERR, LblOBDStatusCntERR},
                                                    {ui->FOBDACEsaveErrorsMaxClear, LblMaxCodesSaveTable}};
    for (const auto& [variable, label] : texts) {
        Binder->Bind(variable, label, QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(),
                     KCategory);
    }
    // The petrol notice stands out while auto-clear runs and the car is on petrol.
    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    // Warns while auto-clear is active and the other module's real switch is off. Without that
    // module it never warns. Both bindings below use this handler, so a change of either variable
    // recomputes it.
    const TVariableChangeEvent petrol = [this, ui, tarvo](const TVariableChange&) {
        const bool warn =
            ui->FLocalOBDAutoClrErrsActive->Enabled() && tarvo && !tarvo->UIState()->FRealSwitchOn->Enabled();
        LblOBDACEwarnPetrol->setAutoFillBackground(warn);
        if (warn) {
            SetBackground(LblOBDACEwarnPetrol, clWhite);
        }
        SetTextColor(LblOBDACEwarnPetrol, warn ? clRed : clDefault);
    };
    if (tarvo) {
        Binder->BindReadOnly(tarvo->UIState()->FRealSwitchOn, LblOBDACEwarnPetrol, petrol, KCategory);
    }
    Binder->BindReadOnly(ui->FLocalOBDAutoClrErrsActive, LblOBDACEwarnPetrol, petrol, KCategory);
    Binder->Bind(ui->FOBDACEinfoInProgress, ShpOBDACEstatusInProgress, QStringLiteral("Visible"),
                 {boReadOnly, boBoolValue}, QString(), KCategory);
    const std::array<TBoolByteVariable*, 4> flags = {ui->FOBDACEinfoNotice, ui->FOBDACEinfoNote,
                                                     ui->FOBDACEinfoWarning, ui->FOBDACEinfoError};
    // Index i ties each flag to InfoPanels[i] and InfoMemos[i]: the panel follows the flag's value
    // and the memo gets the handler below.
    for (std::size_t i = 0; i < flags.size(); ++i) {
        Binder->Bind(flags[i], InfoPanels[i], QStringLiteral("Visible"), {boReadOnly, boBoolValue}, QString(),
                     KCategory);
        QPlainTextEdit* memo = InfoMemos[i];
        Binder->BindReadOnly(
            flags[i], memo,
            [memo](const TVariableChange& Change) {
                // A non-zero flag fills the memo with the flag's formatted value and shows it;
                // zero empties and hides it. The text is set only when it differs, so an unchanged
                // message is not reloaded.
                const bool on = Change.Variable->IntValue() != 0;
                const QString text = on ? Change.Variable->Formatted() : QString();
                if (memo->toPlainText() != text) {
                    memo->setPlainText(text);
                }
                memo->setVisible(on);
            },
            KCategory);
    }
    Binder->BindReadOnly(
        ui->FOBDACEinfoCleared, PnlOBDStatusCntOK,
        [this](const TVariableChange& Change) {
            // Non-zero paints the counter panel green; zero turns auto-fill off so its background
            // is no longer painted.
            if (Change.Variable->IntValue() != 0) {
                SetBackground(PnlOBDStatusCntOK, KClearedColor);
            } else {
                PnlOBDStatusCntOK->setAutoFillBackground(false);
            }
        },
        KCategory);
    // The nine flags go to DebugBoxes 0 to 8 in this order.
    const std::array<TBoolByteVariable*, 9> debugFlags = {
        ui->FOBDErrFlag_isOBDautoClrErrsInProgress, ui->FOBDErrFlag_isOBDautoClrErrsNoCodes,
        ui->FOBDErrFlag_isOBDautoClrErrsNoTables,   ui->FOBDErrFlag_isOBDautoClrErrsIgnition,
        ui->FOBDErrFlag_isOBDautoClrErrsReadErr,    ui->FOBDErrFlag_isOBDautoClrErrsClearErr,
        ui->FOBDErrFlag_isOBDautoClrErrsOK,         ui->FOBDErrFlag_isOBDautoClrErrsLimited,
        ui->FOBDErrFlag_isOBDautoClrErrsFoundCodes};
    for (std::size_t i = 0; i < debugFlags.size(); ++i) {
        QCheckBox* box = DebugBoxes[i];
        TBoolByteVariable* flag = debugFlags[i];
        // A view of the flag: a click does not change it.
        const auto show = [box, flag] {
            box->setVisible(true);
            box->setToolTip(flag->VarDesc());
            // Also run on click: a user's click flips the box, and this puts it back to the flag's
            // state.
            TCommonUi::SafeSetChecked(box, flag->Enabled());
        };
        Binder->BindReadOnly(
            flag, box, [show](const TVariableChange&) { show(); }, KCategory);
        connect(box, &QCheckBox::clicked, this, show);
    }
    Binder->Bind(ui->FOBDIgnitionAutoClear, PnlIsOBDIgnitionAutoClear, QStringLiteral("Visible"),
                 {boReadOnly, boBoolValue}, QString(), KCategory);
    Binder->Bind(ui->FOBDLimitedPendingAutoClear, ChBLimitedPendingAutoClearOBD, QStringLiteral("Checked"),
                 {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
    // On a mode change, the right pager is put back on its first tab if it has no active page.
    Binder->BindReadOnly(
        ui->FOBDAutoClearErrorsType, AdvSmTbPgAutoClearRight->Tab(1).Page,
        [this](const TVariableChange&) {
            if (AdvSmTbPgAutoClearRight->ActivePageIndex() < 0) {
                AdvSmTbPgAutoClearRight->SetActivePageIndex(0);
            }
        },
        KCategory);
    Binder->Bind(ui->FOBDIgnitionWithoutCodesAutoClear, ChBIgnitionWithoutCodesAutoClear,
                 QStringLiteral("Checked"), {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
    Binder->BindReadOnly(
        ui->FOBDAutoClearErrorsIgnWithoutCodesCount, LblIgnitionWithoutCodesAutoClearCount,
        [this](const TVariableChange& Change) {
            // The ignition-clear count is capped at ">=255" by CounterText.
            LblIgnitionWithoutCodesAutoClearCount->setText(CounterText(Change.Variable->IntValue()));
        },
        KCategory);
    for (QWidget* control :
         {FPnlPage->findChild<QWidget*>(QStringLiteral("PnlCaptions")),
          FPnlPage->findChild<QWidget*>(QStringLiteral("PnlSettings")),
          static_cast<QWidget*>(AdvSmTbPgAutoClear), static_cast<QWidget*>(AdvSmTbPgAutoClearRight),
          static_cast<QWidget*>(AdvSmPanelOBDACEDebug), static_cast<QWidget*>(ChBLimitedPendingAutoClearOBD),
          FPnlPage->findChild<QWidget*>(QStringLiteral("PnlInfo"))}) {
        // The listen-mode handler is applied to seven containers. Three of them are found by name,
        // and a failed lookup passes null.
        Binder->BindReadOnly(ui->FOBDConfig_1_EE_isSlaveListenMode, control,
                             BindingUtils->Handler(&TBindingUtils::OBDListenModeChanged), KCategory);
    }

    // --- the code lists
    for (int i = 1; i <= KUserTableSize; ++i) {
        // The tables are 1-based, entries 1 to KUserTableSize. A change of any code calls
        // UserCodeChanged; a counter change repaints the list, since counters appear in the item
        // prefixes, and refreshes the tab marks.
        Binder->BindReadOnly(ui->FOBDACEUserTable[std::size_t(i)], LiBSelectedCodes,
                             method(&TPageObdAutoClear::UserCodeChanged), KCategory);
        Binder->BindReadOnly(
            ui->FOBDACEcntUserTable[std::size_t(i)], LiBSelectedCodes,
            [this](const TVariableChange&) {
                LiBSelectedCodes->viewport()->update();
                RefreshTabMarks();
            },
            KCategory);
    }
    for (int i = 1; i <= KSaveTableSize; ++i) {
        // Any change in the saved table rebuilds FSavedCodes through SaveTableChanged; counter
        // changes only repaint.
        Binder->BindReadOnly(ui->FOBDACESaveTable[std::size_t(i)], LiBSavedCodes,
                             method(&TPageObdAutoClear::SaveTableChanged), KCategory);
        Binder->BindReadOnly(
            ui->FOBDACEcntSaveTable[std::size_t(i)], LiBSavedCodes,
            [this](const TVariableChange&) {
                LiBSavedCodes->viewport()->update();
                RefreshTabMarks();
            },
            KCategory);
    }
    // The panel made by CreateStatusPanel, found by the name it gave it.
    BindingUtils->BindObdConnectionStatusPanelControls(
        FPnlPage->findChild<TAdvSmoothPanel*>(QStringLiteral("AdvPanelOBDStatus")));
}

void TPageObdAutoClear::InitDependencies() {
    // The clear-counters button gets its action, and the templates button its menu, only when
    // those objects exist.
    if (OrvexControllerVcl) {
        BtnOBDACEClearCodesAndCounters->SetAction(
            OrvexControllerVcl->Action("ActOBDACEClearCodesAndCounters"));
    }
    if (OrvexMenus) {
        AdvGwBMapCorrsOptions->SetDropDownMenu(OrvexMenus->Menu(QStringLiteral("AdvPopMnAutoClearTemplate")));
    }
}

// --- the code lists

void TPageObdAutoClear::ReloadCodeLists() {
    // The allowed arrays are rebuilt from the static lists each time, then all four lists are
    // refilled and the marks are refreshed.
    TCustom::SetCustomOBDCodes(FAllowedCodesCommon, Basic());
    TCustom::SetCustomOBDCodes(FAllowedCodesDI, Direct());
    FillCodeList(LiBAllowedCodesCommon, FAllowedCodesCommon);
    FillCodeList(LiBAllowedCodesDI, FAllowedCodesDI);
    FillCodeList(LiBSelectedCodes, FSelectedCodes);
    FillCodeList(LiBSavedCodes, FSavedCodes);
    RefreshAllowedMarks();
}

void TPageObdAutoClear::FillCodeList(QListWidget* AList, const TWordArray& Codes) {
    // The current row is saved, so the refill below can restore it.
    const int index = AList->currentRow();
    AList->setUpdatesEnabled(false);
    for (std::size_t i = 0; i < Codes.size(); ++i) {
        // Zero entries produce no row.
        if (Codes[i] == 0) {
            continue;
        }
        // The word is decoded to a code string. The text is the explanation from Common, or the
        // bare code when Common is missing. The tooltip puts ": " after the first word, so "P0420
        // text" gives the tooltip "P0420: text".
        const QString code = TCommon::DecodeOBDTroubleCodes(Codes[i]);
        const QString text = Common ? Common->ExplainOBDErrorCode(code, false) : code;
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString hint = blank < 0 ? text : text.left(blank) + QStringLiteral(": ") + text.mid(blank + 1);
        // Existing items are reused and only their text is replaced; new items are appended only
        // past the current count.
        if (int(i) < AList->count()) {
            AList->item(int(i))->setText(text);
            AList->item(int(i))->setToolTip(hint);
        } else {
            auto* item = new QListWidgetItem(text, AList);
            item->setToolTip(hint);
        }
    }
    // Trailing items beyond the array's size are removed, for example when codes have been
    // removed.
    while (AList->count() > int(Codes.size())) {
        delete AList->takeItem(AList->count() - 1);
    }
    RefreshAllowedMarks();
    AList->setUpdatesEnabled(true);
    // The old row is restored with NoUpdate, so the selection itself is not changed.
    if (index >= 0 && index < AList->count()) {
        AList->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    }
}

void TPageObdAutoClear::RefreshAllowedMarks() {
    // Each allowed row is marked when its code is in FSelectedCodes; row i corresponds to entry i
    // of the list's array.
    const std::pair<QListWidget*, const TWordArray*> lists[] = {{LiBAllowedCodesCommon, &FAllowedCodesCommon},
                                                                {LiBAllowedCodesDI, &FAllowedCodesDI}};
    // The module's code count n decides whether the table is full. When n reaches KUserTableSize
    // the allowed lists turn darker grey, the select button is disabled and the count label turns
    // red.
    const int n = Module() ? Module()->GetACECodesCount() : 0;
    const bool full = n >= KUserTableSize;
    for (const auto& [list, codes] : lists) {
        for (int i = 0; i < list->count() && i < int(codes->size()); ++i) {
            const bool marked = std::find(FSelectedCodes.begin(), FSelectedCodes.end(),
                                          (*codes)[std::size_t(i)]) != FSelectedCodes.end();
            list->item(i)->setData(KMarkRole, marked);
        }
        list->setProperty("ListColor", int(full ? KListFullColor : KListColor));
        SetBackground(list->viewport(), full ? KListFullColor : KListColor);
        list->viewport()->update();
    }
    BtnSelectCodes->setEnabled(!full);
    // Shows "n/size" using the module's count, not the length of FSelectedCodes.
    LblSupportedCount->setText(Format(QStringLiteral("%d/%d"), {n, KUserTableSize}));
    SetTextColor(LblSupportedCount, full ? clRed : clDefault);
    RefreshTabMarks();
}

void TPageObdAutoClear::RefreshTabMarks() {
    TModuleOBD* obd = Module();
    // Tab 0 is marked when the module reports a cleared selected code, and tab 1 when it reports a
    // cleared saved code.
    const std::pair<int, bool> marks[] = {{0, obd && obd->ACEClearedAnySelectedCode()},
                                          {1, obd && obd->ACEClearedAnySavedCode()}};
    const char* const titles[] = {"Selected codes", "Additional codes"};
    for (const auto& [index, marked] : marks) {
        TAdvSmoothTabPager::TTab& tab = AdvSmTbPgAutoClearRight->Tab(index);
        const QString title = ::Translate(titles[index]);
        // A marked tab gets two leading spaces and one trailing space around its translated title,
        // and its status shows "!".
        tab.Caption = marked ? Format(QStringLiteral("  %s "), {title}) : title;
        tab.Status.Visible = marked;
        tab.Status.Caption = QStringLiteral("!");
    }
    // The tab edits above take effect only through TabsChanged.
    AdvSmTbPgAutoClearRight->TabsChanged();
}

void TPageObdAutoClear::ActiveListChanged() {
    const int index = AdvSmTbPgAutoClear->ActivePageIndex();
    // Index 1 selects the Direct list and its array; any other index, -1 included, selects Basic.
    // The select button and the double-click act on this pair.
    FActiveList = index == 1 ? LiBAllowedCodesDI : LiBAllowedCodesCommon;
    FActiveArray = index == 1 ? FAllowedCodesDI : FAllowedCodesCommon;
}

// True when a saved code has been cleared or any user-table counter is above zero; without a
// module, false. Callers ask the counters question only in that case.
bool TPageObdAutoClear::CountersExist() const {
    TModuleOBD* obd = Module();
    if (!obd) {
        return false;
    }
    if (obd->ACEClearedAnySavedCode()) {
        return true;
    }
    TUIStateOBD* ui = obd->UIState();
    for (int i = 1; i <= KUserTableSize; ++i) {
        if (ui->FOBDACEcntUserTable[std::size_t(i)]->IntValue() > 0) {
            return true;
        }
    }
    return false;
}

// Rows are 0-based and the counter tables 1-based, so row 0 reads entry 1. Example: counter 7
// gives "[7] " and counter 255 gives "[>=255] ". The allowed lists, and rows beyond a table's
// size, get no prefix.
QString TPageObdAutoClear::ItemPrefix(const QListWidget* AList, int Row) const {
    TModuleOBD* obd = Module();
    if (!obd || Row < 0) {
        return {};
    }
    TUIStateOBD* ui = obd->UIState();
    if (AList == LiBSelectedCodes && Row < KUserTableSize) {
        return Format(QStringLiteral("[%s] "),
                      {CounterText(ui->FOBDACEcntUserTable[std::size_t(Row + 1)]->IntValue())});
    }
    if (AList == LiBSavedCodes && Row < KSaveTableSize) {
        return Format(QStringLiteral("[%s] "),
                      {CounterText(ui->FOBDACEcntSaveTable[std::size_t(Row + 1)]->IntValue())});
    }
    return {};
}

void TPageObdAutoClear::WriteUserTable() {
    // Callers check Module() before calling this.
    TUIStateOBD* ui = Module()->UIState();
    TVariable::TSectionLock lock("PageObdAutoClear.WriteUserTable");
    // FSelectedCodes is written to entries 1 upward, and the rest are zero-filled. Example: with
    // three codes, entries 1 to 3 hold them and every later entry holds 0. Only changed entries
    // are written, all under one section lock.
    for (int i = 1; i <= KUserTableSize; ++i) {
        const int value = i - 1 < int(FSelectedCodes.size()) ? FSelectedCodes[std::size_t(i - 1)] : 0;
        TWordVariable* entry = ui->FOBDACEUserTable[std::size_t(i)];
        if (entry->IntValue() != value) {
            entry->SetIntValue(value);
        }
    }
}

void TPageObdAutoClear::BtnSelectCodesClick() {
    // Refused with a beep when there is no module, no logic object, or the offline action is not
    // authorised.
    if (!Module() || !OrvexLogic || !OrvexLogic->AuthorizedOfflineAction()) {
        Common->WarningBeep(QStringLiteral("BtnSelectCodesClick /1"), false);
        return;
    }
    if (!FActiveList || FActiveList->selectedItems().isEmpty()) {
        Common->WarningBeep(QStringLiteral("BtnSelectCodesClick /2"), false);
        return;
    }
    // The right pager shows the selected-codes tab before the question, so the user sees the list
    // being changed.
    AdvSmTbPgAutoClearRight->SetActivePageIndex(0);
    if (CountersExist() && !Common->YesNoQuestion(CountersQuestion())) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The scope guard restores the cursor on every way out of this function.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // Codes already selected are skipped. When the table is full the loop beeps and stops, so the
    // remaining selected rows are not added.
    for (int row = 0; row < FActiveList->count() && row < int(FActiveArray.size()); ++row) {
        if (!FActiveList->item(row)->isSelected()) {
            continue;
        }
        const std::uint16_t code = FActiveArray[std::size_t(row)];
        if (std::find(FSelectedCodes.begin(), FSelectedCodes.end(), code) != FSelectedCodes.end()) {
            continue;
        }
        if (int(FSelectedCodes.size()) >= KUserTableSize) {
            Common->WarningBeep(QStringLiteral("BtnSelectCodesClick /0"), false);
            break;
        }
        FSelectedCodes.push_back(code);
        FActiveList->item(row)->setData(KMarkRole, true);
    }
    // The new list is written to the table, then the selected list is refilled; FillCodeList also
    // refreshes the allowed marks.
    WriteUserTable();
    FillCodeList(LiBSelectedCodes, FSelectedCodes);
}

void TPageObdAutoClear::BtnRemoveCodesClick(bool All) {
    if (!Module() || !OrvexLogic || !OrvexLogic->AuthorizedOfflineAction()) {
        Common->WarningBeep(QStringLiteral("BtnRemoveCodesClick /1"), false);
        return;
    }
    AdvSmTbPgAutoClearRight->SetActivePageIndex(0);
    // The question is asked only when codes exist. With an empty list, the removal goes on without
    // asking and changes nothing.
    if (!FSelectedCodes.empty()) {
        QString text = All ? ::Translate("Do you want to remove ALL OBD Auto-Clear codes?")
                           : ::Translate("Do you want to remove SELECTED OBD Auto-Clear codes?");
        if (CountersExist()) {
            text += KCrLf + KCrLf + CountersQuestion();
        }
        if (!Common->YesNoQuestion(text)) {
            return;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TUIStateOBD* ui = Module()->UIState();
    const std::size_t before = FSelectedCodes.size();
    // Zeroes the first table entry that holds Code and stops there.
    const auto clearFirstEntry = [ui](std::uint16_t Code) {
        for (int i = 1; i <= KUserTableSize; ++i) {
            TWordVariable* entry = ui->FOBDACEUserTable[std::size_t(i)];
            if (entry->IntValue() == Code) {
                entry->SetIntValue(0);
                return;
            }
        }
    };
    // The lock is scoped to the inner block, so it is released before the list is cleared and the
    // marks are redrawn.
    if (All) {
        {
            TVariable::TSectionLock lock("PageObdAutoClear.RemoveAll");
            for (std::uint16_t code : FSelectedCodes) {
                clearFirstEntry(code);
            }
        }
        FSelectedCodes.clear();
        RefreshAllowedMarks();
    } else {
        std::vector<std::uint16_t> chosen;
        // Selected rows map by index to FSelectedCodes.
        for (int row = 0; row < LiBSelectedCodes->count() && row < int(FSelectedCodes.size()); ++row) {
            if (LiBSelectedCodes->item(row)->isSelected()) {
                chosen.push_back(FSelectedCodes[std::size_t(row)]);
            }
        }
        // Nothing selected: beep, and the table stays untouched.
        if (chosen.empty()) {
            Common->WarningBeep(QStringLiteral("BtnRemoveCodesClick /0"), false);
            return;
        }
        // The lock is held to the end of this block. FSelectedCodes is then rebuilt from the
        // table's remaining non-zero entries, so the table decides the new order.
        TVariable::TSectionLock lock("PageObdAutoClear.RemoveSelected");
        for (std::uint16_t code : chosen) {
            clearFirstEntry(code);
        }
        FSelectedCodes.clear();
        for (int i = 1; i <= KUserTableSize; ++i) {
            if (const int v = ui->FOBDACEUserTable[std::size_t(i)]->IntValue(); v != 0) {
                FSelectedCodes.push_back(std::uint16_t(v));
            }
        }
        RefreshAllowedMarks();
    }
    // When the count changed, the table is compacted. Example: table [A, B, C] with B removed
    // becomes [A, 0, C]; the rebuilt list is [A, C], which WriteUserTable writes as [A, C, 0].
    // Then all lists are reloaded.
    if (FSelectedCodes.size() != before) {
        WriteUserTable();
        ReloadCodeLists();
    }
}

void TPageObdAutoClear::UserCodeChanged(const TVariableChange& Change) {
    // A non-zero value is appended when it is new and there is room. A zero entry means a code was
    // removed, so the list is rebuilt from the whole table.
    const int v = Change.Variable->IntValue();
    if (v != 0) {
        if (std::find(FSelectedCodes.begin(), FSelectedCodes.end(), v) == FSelectedCodes.end() &&
            int(FSelectedCodes.size()) < KUserTableSize) {
            FSelectedCodes.push_back(std::uint16_t(v));
            FillCodeList(LiBSelectedCodes, FSelectedCodes);
        }
    } else {
        TUIStateOBD* ui = Module()->UIState();
        TWordArray rebuilt;
        for (int i = 1; i <= KUserTableSize; ++i) {
            if (const int code = ui->FOBDACEUserTable[std::size_t(i)]->IntValue(); code != 0) {
                rebuilt.push_back(std::uint16_t(code));
            }
        }
        // The list is refilled only when the rebuilt list differs, which avoids redrawing on
        // echoes of this page's own writes.
        if (rebuilt != FSelectedCodes) {
            FSelectedCodes = rebuilt;
            FillCodeList(LiBSelectedCodes, FSelectedCodes);
        }
    }
    // The marks and the count label are refreshed on every change, even when the list stayed the
    // same.
    RefreshAllowedMarks();
}

void TPageObdAutoClear::SaveTableChanged(const TVariableChange&) {
    // Collects the table's non-zero entries in order. The list is refilled only if the codes
    // changed, while the "m/size" label, red when full, is updated on each change.
    TUIStateOBD* ui = Module()->UIState();
    TWordArray rebuilt;
    for (int i = 1; i <= KSaveTableSize; ++i) {
        if (const int code = ui->FOBDACESaveTable[std::size_t(i)]->IntValue(); code != 0) {
            rebuilt.push_back(std::uint16_t(code));
        }
    }
    if (rebuilt != FSavedCodes) {
        FSavedCodes = rebuilt;
        FillCodeList(LiBSavedCodes, FSavedCodes);
    }
    const int m = int(FSavedCodes.size());
    LblSavedCodesValue->setText(Format(QStringLiteral("%d/%d"), {m, KSaveTableSize}));
    SetTextColor(LblSavedCodesValue, m >= KSaveTableSize ? clRed : clDefault);
    RefreshTabMarks();
}

// --- the mode and the ignition indicator

QString TPageObdAutoClear::AutoClearWarningText() const {
    TModuleOBD* obd = Module();
    // Without a module, the limit in the last sentence is empty.
    const QString maxClear = obd ? obd->UIState()->FOBDACEsaveErrorsMaxClear->Formatted() : QString();
    return ::Translate("Auto-Clear") + KCrLf + KCrLf +
           ::Translate(
               "The Auto-Clear tool allows automatic ereasing OBD2/EOBD data trouble codes (DTC) not "
               "related to fuel dose.") +
           KCrLf + ::Translate("Do not use the Auto-Clear tool for frequent errors.") + KCrLf +
           ::Translate(
               "Auto-Clear tool can be used for errors for which it is difficult to find out the cause "
               "of their occurrence.") +
           KCrLf +
           ::Translate(
               "It is recommended to remove the cause of their occurrence rather than usage the "
               "Auto-Clear tool.") +
           KCrLf + KCrLf + Common->YouActivateOnYourOwnResp() + KCrLf + KCrLf + KCrLf +
           ::Translate("Auto-Clear - basic mode") + KCrLf + QStringLiteral(" *  ") +
           ::Translate("Clear only OBD trouble codes selected by user") + QStringLiteral(".") + KCrLf +
           KCrLf + ::Translate("Auto-Clear - advanced mode") + KCrLf + QStringLiteral(" *  ") +
           ::Translate(
               "Clear trouble codes selected by user and up to 10 additional any codes detected in OBD") +
           QStringLiteral(".") + KCrLf + QStringLiteral(" *  ") +
           ::Translate("Number of clears of single additional OBD trouble code is limited to") +
           QStringLiteral(" ") + maxClear + QStringLiteral(".");
}

void TPageObdAutoClear::CmBOBDACEtypeChanged(const TVariableChange& Change) {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    TVariable* mode = Change.Variable;
    // Tag carries the menu entry that was picked; the variable still holds the current mode until
    // it is written below.
    const int value = Change.Tag;
    const int current = mode->IntValue();
    bool accepted = false;
    bool switchInto = false;
    switch (value) {
        case type_OBD_AUTO_CLR_ERS_DISABLED:
            accepted = true;
            break;
        case type_OBD_AUTO_CLR_ERS_ONLY_TABLE:
            accepted = true;
            switchInto = current != value;
            break;
        case type_OBD_AUTO_CLR_ERS_TABLE:
            // In application mode, a version variable that reports LessThan(5, 0.001) makes the
            // advanced mode unavailable. The user is offered the update action, and the mode is
            // not accepted.
            if (OrvexManager->IsApplicationModeActive() && obd->VersionVariable() &&
                obd->VersionVariable()->LessThan(5, 0.001)) {
                const QString text = ::Translate("Auto-Clear") + KCrLf +
                                     ::Translate("Auto-Clear - advanced mode") + KCrLf + KCrLf +
                                     (OrvexController ? OrvexController->MessageUpdateRequiredForThisOption(
                                                            QStringLiteral("5.1B r2"), false)
                                                      : QString());
                if (Common->YesNoQuestion(text) && OrvexControllerVcl) {
                    TCommonUi::ExecuteActionOrBeep(OrvexControllerVcl->Action("ActUpdate"), GwBOBDACEtype);
                }
            } else {
                accepted = true;
                switchInto = current != value;
            }
            break;
        default:
            Common->WarningBeep(QStringLiteral("CmBOBDACEtypeChanged"), false);
            break;
    }
    // Any non-zero choice, when counters exist, needs one more confirmation, because continuing
    // resets them.
    if (accepted && value != 0 && CountersExist()) {
        accepted = Common->YesNoQuestion(::Translate("Auto-Clear") + KCrLf + KCrLf + CountersQuestion());
    }
    if (!accepted) {
        // Declining re-sends the change event, so the button's caption goes back to the mode still
        // stored.
        Binder->ForceBindingEvents(Change);
        return;
    }
    {
        TVariable::TSectionLock lock("PageObdAutoClear.Mode");
        // The new mode is written under the section lock. The warning text below is shown only
        // when switching into a table mode from another mode.
        mode->SetIntValue(value);
    }
    if (switchInto) {
        Common->WarningMessage(AutoClearWarningText());
    }
}

void TPageObdAutoClear::StIIsOBDIgnitionAutoClearDblClick() {
    TModuleOBD* obd = Module();
    // Acts only while the forced-ignition flag is on, which is also when its indicator is visible.
    if (!obd || !obd->UIState()->FOBDIgnitionAutoClear->Enabled()) {
        return;
    }
    const QString text = ::Translate("OBD Auto-Clear - force clear errors on ignition") +
                         QStringLiteral(".") + KCrLf + KCrLf +
                         ::Translate("You do not have permissions to modify this parameter.") + KCrLf +
                         ::Translate("Continuation will result in setting default value of this option.") +
                         KCrLf + KCrLf + ::Translate("CAUTION") + QStringLiteral("!!!") + KCrLf +
                         ::Translate("This operation cannot be reversed in this software.") + KCrLf + KCrLf +
                         ::Translate("Continue?");
    if (!Common->YesNoQuestion(text, QString(), false, true)) {
        return;
    }
    TVariable::TSectionLock lock("PageObdAutoClear.Ignition");
    // The flag is turned off under the lock; its binding then hides the indicator panel.
    obd->UIState()->FOBDIgnitionAutoClear->SetEnabled(false);
}

bool TPageObdAutoClear::eventFilter(QObject* Watched, QEvent* Event) {
    // A left double-click on the indicator is handled and consumed here; every other event goes on
    // to the base class.
    if (Watched == StIIsOBDIgnitionAutoClear && Event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        StIIsOBDIgnitionAutoClearDblClick();
        return true;
    }
    return TBaseView::eventFilter(Watched, Event);
}

// --- IBaseView

void TPageObdAutoClear::UpdateControlColors() {
    // The page panel and each tab page of both pagers get the styles' window colour.
    ApplyPageColor(FPnlPage);
    for (TAdvSmoothTabPager* pager : {AdvSmTbPgAutoClear, AdvSmTbPgAutoClearRight}) {
        for (int i = 0; i < pager->PageCount(); ++i) {
            ApplyPageColor(pager->Tab(i).Page);
        }
    }
    SetBackground(AdvSmPanelOBDACEDebug, KDebugPanelColor);
    // Each colour index matches InfoPanels and InfoMemos: notice, note, warning, error.
    const std::array<TColor, 4> colors = {KNoticeColor, KNoteColor, KWarningColor, KErrorColor};
    for (std::size_t i = 0; i < colors.size(); ++i) {
        SetBackground(InfoMemos[i], colors[i]);
        SetBackground(InfoPanels[i], colors[i]);
    }
}

void TPageObdAutoClear::UpdateControlSize(QWidget* AControl) {
    if (!AControl || AControl == PnlIsOBDIgnitionAutoClear) {
        // The indicator is a square 4 px smaller than the panel's shorter side, centred in it. A
        // 32 x 32 panel gives 28 x 28 at (2, 2), the size it was created with.
        const int side =
            std::min(PnlIsOBDIgnitionAutoClear->width(), PnlIsOBDIgnitionAutoClear->height()) - 4;
        StIIsOBDIgnitionAutoClear->setGeometry((PnlIsOBDIgnitionAutoClear->width() - side) / 2,
                                               (PnlIsOBDIgnitionAutoClear->height() - side) / 2, side, side);
    }
    // The lists' item heights follow their font through the delegate's size hint.
    for (TAdvSmoothTabPager* pager : {AdvSmTbPgAutoClear, AdvSmTbPgAutoClearRight}) {
        // A null control means a full relayout and scales both pagers; otherwise only the pager
        // that was resized.
        if (!AControl || AControl == pager) {
            TVclCommon::ScaleSmoothTabPager(pager, FPnlPage);
        }
    }
    if (!AControl || AControl == LiBSavedCodes || AControl == PnlMaxCodesSaveTable) {
        QWidget* header = PnlMaxCodesSaveTable->parentWidget();
        // The max-clears panel stays at the header's right edge. Example: a 300 px header and a 40
        // px panel put it at x 260. It is moved only when its position differs.
        const QPoint place(header->width() - PnlMaxCodesSaveTable->width(), 0);
        if (PnlMaxCodesSaveTable->pos() != place) {
            PnlMaxCodesSaveTable->move(place);
        }
    }
}

void TPageObdAutoClear::RetranslateUI() {
    // The lists are refilled, so item texts built by ExplainOBDErrorCode are made again.
    ReloadCodeLists();
    StIIsOBDIgnitionAutoClear->setToolTip(::Translate("OBD Auto-Clear - force clear errors on ignition") +
                                          QStringLiteral(" - ") + ::Translate("option enabled") + KCrLf +
                                          KCrLf + ::Translate("Double-click to restore default value"));
    AdvSmTbPgAutoClear->Tab(0).Caption = ::Translate("Basic");
    // The Direct tab is captioned "DIRECT" here, while construction names it "Direct".
    AdvSmTbPgAutoClear->Tab(1).Caption = ::Translate("DIRECT");
    AdvSmTbPgAutoClear->TabsChanged();
    LblMaxCodesSaveTable->setToolTip(
        ::Translate("Maximum number of clears of one additional OBD trouble code") +
        Format(QStringLiteral(" (%s)"), {::Translate("Auto-Clear - advanced mode")}));
    // Tabs 0 and 1 get their translated titles through RefreshTabMarks; tab 2 keeps its two
    // trailing spaces.
    RefreshTabMarks();
    AdvSmTbPgAutoClearRight->Tab(2).Caption = ::Translate("Ignition") + QStringLiteral("  ");
    AdvSmTbPgAutoClearRight->TabsChanged();
    // A memo's designed text is content the translation passes by.
    if (auto* empty = FPnlPage->findChild<QPlainTextEdit*>(QStringLiteral("MemACEinfoEmpty"))) {
        empty->setPlainText(::Translate("No warnings"));
    }
}

void TPageObdAutoClear::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    // While the page is active, the manager is asked for the optObdAutoClear thread option;
    // otherwise the request held for this page is released.
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optObdAutoClear);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

void TPageObdAutoClear::UpdateCyclicValues() {
    // Each cycle only puts the max-clears panel back at the header's right edge.
    UpdateControlSize(LiBSavedCodes);
}

void TPageObdAutoClear::UpdateGUIToHardware() {
    if (TModuleOBD* obd = Module()) {
        // The ignition-without-codes box is enabled or disabled against version 5 of the module.
        TBindingUtils::EnableControlsForVer(ChBIgnitionWithoutCodesAutoClear, obd, 5);
    }
}

void TPageObdAutoClear::UpdateUI(bool ViewActive) {
    // The controller's ticks repeat UpdateUI(true) for the shown page: only the change counts.
    const bool becameActive = ViewActive && !FShownActive;
    FShownActive = ViewActive;
    if (!becameActive) {
        return;
    }
    // Each switch to active reloads the lists, re-reads the active allowed list and refreshes the
    // tab marks.
    ReloadCodeLists();
    ActiveListChanged();
    RefreshTabMarks();
}
