/*
 * Collects search conditions as rows (a variable, a relation and a value), hands them to the
 * recorder's search, and lists each stretch found by the start and end times of its samples.
 * FConditionPanels holds one element per row plus element 0, which the constructor adds and layout
 * never shows, so row i pairs with element i and RowCount is the size minus one. Every edit to a
 * row clears the recorder's results, re-checks that row and re-decides whether Search is enabled.
 * The recorder reports cleared results and moved positions through the message queue, and the
 * dialog then refreshes its list and selection. FFilling keeps the dialog's own selection changes
 * from being sent back to the recorder.
 */
#include "Win.DlgRecorderSearch.h"

#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.DataRecorderMenu.h"
#include "Lib.MessageQueue.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Common.h"
#include "RActions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace {

// Message names subscribed in the constructor and unsubscribed, with equal handlers, in the
// destructor.
const QString KRecSearchClear = QStringLiteral("REC_SEARCH_CLEAR");
const QString KRecSearchPosChange = QStringLiteral("REC_SEARCH_POS_CHANGE");
// Used both to place rows and to size their host: three rows sit at y 0, 25 and 50 in a host 75
// high.
constexpr int KRowHeight = 25;
// The results panel sits at the right; the main panel gets the rest of the fixed width, 599 - 250
// = 349.
constexpr int KResultsWidth = 250;
// When the buttons wrap under the combo box, LayoutOptions makes the options panel 2 * 30 - 4 = 56
// high.
constexpr int KOptionsHeight = 30;
const QColor KSearchingColor(0x00, 0x80, 0x00);
const QColor KNotFoundColor(0xFF, 0x00, 0x00);

// The relations offered, in combo order.
const TRelationType KRelations[] = {RELATION_LESS_THAN, RELATION_EQUAL, RELATION_GREATER_THAN,
                                    RELATION_DIFFERS};

}  // namespace

// ------------------------------------------------------------------------------------------------
// TConditionRow

TConditionRow::TConditionRow(QWidget* AParent) : QWidget(AParent) {
    // Children sit at fixed coordinates inside a 321-wide row, the same width
    // LayoutConditionPanels gives the rows' host.
    setObjectName(QStringLiteral("PnlCondition"));
    resize(321, KRowHeight);
    BtnVariable = new QToolButton(this);
    BtnVariable->setObjectName(QStringLiteral("AdvGwBVariable"));
    BtnVariable->setGeometry(2, 2, 169, 22);
    BtnVariable->setPopupMode(QToolButton::InstantPopup);
    CmBRelation = new QComboBox(this);
    CmBRelation->setObjectName(QStringLiteral("CmBRelation"));
    CmBRelation->setGeometry(175, 2, 45, 22);
    // Item order must match KRelations, because the row's handler maps the chosen index straight
    // into that array, for example index 2 to RELATION_GREATER_THAN.
    CmBRelation->addItems(
        {QStringLiteral("<"), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("\u2260")});
    // Starts at "0", like a new condition's ValueText, so the first layout finds nothing to
    // rewrite.
    EdtValue = new QLineEdit(QStringLiteral("0"), this);
    EdtValue->setObjectName(QStringLiteral("EdtValue"));
    EdtValue->setGeometry(224, 2, 60, 22);
    BtnConditionDelete = new QPushButton(QStringLiteral("X"), this);
    BtnConditionDelete->setObjectName(QStringLiteral("BtnConditionDelete"));
    BtnConditionDelete->setGeometry(290, 2, 25, 22);
    QFont bold = BtnConditionDelete->font();
    bold.setBold(true);
    BtnConditionDelete->setFont(bold);
    QPalette blue = BtnConditionDelete->palette();
    blue.setColor(QPalette::ButtonText, Qt::blue);
    BtnConditionDelete->setPalette(blue);
    setAutoFillBackground(true);
}

// The row's handlers read the row's "Tag" when they fire, so after a delete renumbers the rows
// they address the new index without being reconnected.
void TConditionRow::SetTag(int Tag) {
    for (QObject* o :
         std::initializer_list<QObject*>{this, BtnVariable, CmBRelation, EdtValue, BtnConditionDelete}) {
        o->setProperty("Tag", Tag);
    }
}

// ------------------------------------------------------------------------------------------------
// TDlgRecorderSearch

TDlgRecorderSearch::TDlgRecorderSearch(QWidget* AParent, TDataRecorder* ARecorder, QObject* ActionList)
    : QDialog(AParent), FRecorder(ARecorder ? ARecorder : ::DataRecorder) {
    setObjectName(QStringLiteral("DlgRecorderSearch"));
    setWindowTitle(QStringLiteral("Searching"));
    // The layout arithmetic below works from this fixed 599 x 200 size.
    setFixedSize(599, 200);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("PnlSearchMain"));
    main->setGeometry(0, 0, width() - KResultsWidth, height());
    auto* options = new QWidget(main);
    options->setObjectName(QStringLiteral("PnlSearchOptions"));
    options->setGeometry(0, 0, main->width(), KOptionsHeight);
    CmBConditionsType = new QComboBox(options);
    CmBConditionsType->setObjectName(QStringLiteral("CmBConditionsType"));
    CmBConditionsType->setGeometry(4, 4, 158, 22);
    BtnConditionAdd = new QPushButton(QStringLiteral("Add"), options);
    BtnConditionAdd->setObjectName(QStringLiteral("BtnConditionAdd"));
    BtnConditionAdd->setGeometry(164, 4, 31, 22);
    BtnSearch = new QPushButton(QStringLiteral("Search"), options);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setGeometry(197, 4, 50, 22);
    BtBNextResult = new QPushButton(QStringLiteral("Next"), options);
    BtBNextResult->setObjectName(QStringLiteral("BtBNextResult"));
    BtBNextResult->setGeometry(249, 4, 39, 22);
    BtBPreviousResult = new QPushButton(QStringLiteral("Previous"), options);
    BtBPreviousResult->setObjectName(QStringLiteral("BtBPreviousResult"));
    BtBPreviousResult->setGeometry(290, 4, 58, 22);

    ScrBConditions = new QScrollArea(main);
    ScrBConditions->setObjectName(QStringLiteral("ScrBConditions"));
    // Starts right under a one-row options panel; LayoutOptions moves it down when the buttons
    // wrap.
    ScrBConditions->setGeometry(0, KOptionsHeight, main->width(), height() - KOptionsHeight);
    ScrBConditions->setFrameShape(QFrame::NoFrame);
    // FRowsHost keeps the size LayoutConditionPanels gives it, so the area scrolls once the rows
    // outgrow its viewport.
    ScrBConditions->setWidgetResizable(false);
    // Created without a parent; setWidget makes the scroll area its parent.
    FRowsHost = new QWidget;
    FRowsHost->setObjectName(QStringLiteral("PnlConditions"));
    FRowsHost->resize(321, 0);
    ScrBConditions->setWidget(FRowsHost);

    auto* results = new QWidget(this);
    results->setObjectName(QStringLiteral("PnlSearchResults"));
    results->setGeometry(width() - KResultsWidth, 0, KResultsWidth, height());
    PnlSearchProgress = new QWidget(results);
    PnlSearchProgress->setObjectName(QStringLiteral("PnlSearchProgress"));
    PnlSearchProgress->setGeometry(0, 0, KResultsWidth, 24);
    LblSearchStatus = new QLabel(PnlSearchProgress);
    LblSearchStatus->setObjectName(QStringLiteral("LblSearchStatus"));
    LblSearchStatus->setGeometry(PnlSearchProgress->rect());
    LblSearchStatus->setAlignment(Qt::AlignCenter);
    LsVResults = new QTreeWidget(results);
    LsVResults->setObjectName(QStringLiteral("LsVResults"));
    // Fills the panel while no status shows; ShowSearchStatus moves it down 24 pixels when the
    // label has text.
    LsVResults->setGeometry(0, 0, KResultsWidth, height());
    LsVResults->setColumnCount(3);
    LsVResults->setHeaderHidden(true);
    LsVResults->setRootIsDecorated(false);
    LsVResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    LsVResults->setSelectionMode(QAbstractItemView::SingleSelection);
    LsVResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // (250 - 21) / 2 - 12 = 114 - 12 = 102 for each time column, beside 21 for the dash, so 225 of
    // the 250 pixels are used.
    const int side = (KResultsWidth - 21) / 2 - 12;
    LsVResults->setColumnWidth(0, side);
    LsVResults->setColumnWidth(1, 21);
    LsVResults->setColumnWidth(2, side);
    PnlSearchProgress->hide();

    PopMnSearchVars = new QMenu(this);
    PopMnSearchVars->setObjectName(QStringLiteral("PopMnSearchVars"));
    // Tag 0 means no row is waiting for a variable; the item click ignores row 0 and resets the
    // Tag to 0 afterwards.
    PopMnSearchVars->setProperty("Tag", 0);

    // Escape closes; the dialog is only hidden.
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("MnIDialogClose"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(close);
    connect(close, &QAction::triggered, this, &QDialog::close);
    // The window's fuel, connection, marking and debug keys keep working over the dialog.
    TVclCommon::AddMainWindowShortCuts(this, ActionList);

    connect(BtnConditionAdd, &QPushButton::clicked, this, [this] { BtnConditionAddClick(); });
    connect(BtnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    // Fires only on a user's choice, so rebuilding the combo in RetranslateUI leaves
    // FCoditionsType as it was.
    connect(CmBConditionsType, &QComboBox::activated, this, [this](int Index) { FCoditionsType = Index; });
    connect(LsVResults, &QTreeWidget::itemSelectionChanged, this, [this] { LsVResultsSelectItem(); });
    // Next and Previous are wired alike: the named action among ActionList's direct children if
    // there is one, else the recorder's own stepping.
    for (const bool next : {true, false}) {
        QPushButton* button = next ? BtBNextResult : BtBPreviousResult;
        const char* name = next ? "ActRecorderSearchNext" : "ActRecorderSearchPrev";
        // Looked up once, here; the pointer found is kept in the click handler.
        auto* action = ActionList
                           ? ActionList->findChild<TAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly)
                           : nullptr;
        connect(button, &QPushButton::clicked, this, [this, action, next] {
            if (action) {
                action->Execute();
            } else if (FRecorder) {
                // Without the window's actions the recorder steps itself.
                if (next) {
                    FRecorder->GoToSearchNextResult();
                } else {
                    FRecorder->GoToSearchPreviousResult();
                }
            }
        });
    }
    // The placeholder element 0, so RowCount starts at 0.
    FConditionPanels.resize(1);
    // With no rows yet, this fills the combo, lays out the options, leaves Search disabled and
    // clears the status.
    RetranslateUI();
    // Subscribes only when the global queue exists; the destructor checks it the same way.
    if (::MessageQueue) {
        ::MessageQueue->Subscribe(KRecSearchClear, false,
                                  TMessageHandler(this, &TDlgRecorderSearch::OnSearchClear));
        ::MessageQueue->Subscribe(KRecSearchPosChange, false,
                                  TMessageHandler(this, &TDlgRecorderSearch::OnSearchPosChange));
    }
}

TDlgRecorderSearch::~TDlgRecorderSearch() {
    if (::MessageQueue) {
        ::MessageQueue->UnSubscribe(KRecSearchClear,
                                    TMessageHandler(this, &TDlgRecorderSearch::OnSearchClear));
        ::MessageQueue->UnSubscribe(KRecSearchPosChange,
                                    TMessageHandler(this, &TDlgRecorderSearch::OnSearchPosChange));
    }
}

// Without a view switcher the dialog refreshes itself as an active view.
void TDlgRecorderSearch::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    } else {
        UpdateUI(true);
    }
}

// Nothing is cleared on hiding; conditions and results stay until shown again.
void TDlgRecorderSearch::hideEvent(QHideEvent* Event) {
    QDialog::hideEvent(Event);
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, false);
    }
}

// Rows are re-marked because MarkConditionPanel starts each row from the dialog's palette, which
// has just changed.
void TDlgRecorderSearch::UpdateControlColors() {
    if (!::Styles) {
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(::Styles->CustomDialogColor()));
    setPalette(p);
    for (int i = 1; i <= RowCount(); ++i) {
        MarkConditionPanel(i);
    }
}

void TDlgRecorderSearch::RetranslateUI() {
    // The combo's texts are set anew: its choice is the dialog's, not the translation's.
    const QSignalBlocker block(CmBConditionsType);
    CmBConditionsType->clear();
    CmBConditionsType->addItems({::Translate("Any condition met"), ::Translate("All conditions are met")});
    CmBConditionsType->setCurrentIndex(FCoditionsType);
    // Widths depend on the newly translated combo texts, so the options are laid out again.
    LayoutOptions();
    LayoutConditionPanels();
    UpdateSearchButton();
    // Recomputes the status, so a "Results not found" text appears in the new language.
    ShowSearchStatus(false);
}

void TDlgRecorderSearch::LayoutOptions() {
    // One row as designed: the combo box, then the buttons, each at least as wide as designed and
    // as wide as its caption needs. Where that leaves the combo box too little for its texts
    // (another language's), the buttons take a second row under it.
    const std::pair<QPushButton*, int> buttons[] = {
        {BtnConditionAdd, 31}, {BtnSearch, 50}, {BtBNextResult, 39}, {BtBPreviousResult, 58}};
    QWidget* options = CmBConditionsType->parentWidget();
    const int width = options->width();
    std::vector<int> widths;
    int row = 0;
    for (const auto& [button, designed] : buttons) {
        // Six pixels beyond the caption's advance, and never narrower than designed.
        widths.push_back(std::max(designed, button->fontMetrics().horizontalAdvance(button->text()) + 6));
        row += widths.back() + 2;
    }
    int combo = 0;
    for (int i = 0; i < CmBConditionsType->count(); ++i) {
        combo = std::max(combo,
                         CmBConditionsType->fontMetrics().horizontalAdvance(CmBConditionsType->itemText(i)));
    }
    // Its frame and arrow, as the style lays them out.
    QStyleOptionComboBox option;
    option.initFrom(CmBConditionsType);
    // The frame and arrow are measured as a 200-wide sample rect minus the width the style leaves
    // for the edit field.
    option.rect = QRect(0, 0, 200, 22);
    combo += 200 - CmBConditionsType->style()
                       ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                        CmBConditionsType)
                       .width();
    // With width 349 and the designed widths 31, 50, 39 and 58 (each plus 2), row is 186, so one
    // row fits while combo is at most 157. Buttons then start at 349 - 1 - 186 + 2 = 164 and the
    // combo is 158 wide, the designed values.
    const bool oneRow = 4 + combo + 2 + row <= width;
    // In two rows the buttons start at x 4, y 30, and the combo box takes the full width less 8.
    const int buttonsTop = oneRow ? 4 : KOptionsHeight;
    int x = oneRow ? width - 1 - row + 2 : 4;
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        buttons[i].first->setGeometry(x, buttonsTop, widths[i], 22);
        x += widths[i] + 2;
    }
    CmBConditionsType->setGeometry(4, 4, oneRow ? width - 1 - row - 4 : width - 8, 22);
    const int height = oneRow ? KOptionsHeight : 2 * KOptionsHeight - 4;
    options->resize(width, height);
    // The conditions area shrinks by whatever height the options now take.
    ScrBConditions->setGeometry(0, height, width, this->height() - height);
}

void TDlgRecorderSearch::UpdateUI(bool ViewActive) {
    // An inactive view refreshes nothing.
    if (!ViewActive) {
        return;
    }
    FillResultsList();
    UpdateSearchButton();
    ShowSearchStatus(false);
}

// ------------------------------------------------------------------------------------------------
// Rows

void TDlgRecorderSearch::BtnConditionAddClick() {
    // A new condition has no variable (-1), relation greater-than and value "0", so it is marked
    // and Search stays disabled until a variable is picked.
    auto* row = new TConditionRow(FRowsHost);
    const int index = static_cast<int>(FConditionPanels.size());
    FPanelCtlNumber = index;
    TConditionPanel panel;
    panel.Panel = row;
    panel.ConditionData.VarIndex = -1;
    panel.ConditionData.Relation = RELATION_GREATER_THAN;
    panel.ConditionData.ValueText = QStringLiteral("0");
    panel.ConditionData.Value = 0.0;
    FConditionPanels.push_back(panel);
    // The handlers read the row from the sender's tag, so rows keep working after a delete.
    connect(row->BtnVariable, &QToolButton::clicked, this,
            [this, row] { AdvGwBVariableClick(row->property("Tag").toInt()); });
    connect(row->CmBRelation, &QComboBox::activated, this, [this, row](int Index) {
        // Guards the lookup into the four-element KRelations.
        if (Index >= 0 && Index < 4) {
            SetRelation(row->property("Tag").toInt(), KRelations[Index]);
        }
    });
    // textChanged also fires on setText; the code that writes the edit blocks its signals, so only
    // the user's typing arrives here.
    connect(row->EdtValue, &QLineEdit::textChanged, this,
            [this, row](const QString& Text) { SetValueText(row->property("Tag").toInt(), Text); });
    connect(row->BtnConditionDelete, &QPushButton::clicked, this,
            [this, row] { BtnConditionDeleteClick(row->property("Tag").toInt()); });
    row->show();
    LayoutConditionPanels();
    // Results found for the old conditions no longer match, so they are cleared.
    ClearResults();
    UpdateUI(true);
}

void TDlgRecorderSearch::BtnConditionDeleteClick(int Row) {
    // Rows are 1-based; element 0 and out-of-range tags are ignored.
    if (Row < 1 || Row > RowCount()) {
        return;
    }
    // The clicked row's widget is the one removed: the rows below keep their own widgets and
    // move up with their conditions.
    TConditionRow* removed = FConditionPanels[static_cast<std::size_t>(Row)].Panel;
    // Erasing shifts later conditions down one index; the layout below re-tags and moves their
    // rows to match.
    FConditionPanels.erase(FConditionPanels.begin() + Row);
    removed->hide();
    // Deleted later because this runs from the row's own delete button, whose signal is still
    // being delivered.
    removed->deleteLater();
    LayoutConditionPanels();
    ClearResults();
    UpdateUI(true);
}

void TDlgRecorderSearch::SelectConditionVariable(int Row, int VariableIndex) {
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    // An out-of-range or hidden variable leaves the row's old choice; results are still cleared
    // and the row redrawn.
    if (list && Row >= 1 && Row <= RowCount() && VariableIndex >= 0 && VariableIndex < list->Count() &&
        list->Items(VariableIndex)->Visible) {
        FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.VarIndex = VariableIndex;
    }
    ClearResults();
    // The layout puts the variable's description and hint on the row's button.
    LayoutConditionPanels();
    UpdateSearchButton();
}

void TDlgRecorderSearch::SetRelation(int Row, TRelationType Relation) {
    if (Row < 1 || Row > RowCount()) {
        return;
    }
    FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.Relation = Relation;
    // Keeps the combo in step when the relation is set other than from the combo itself.
    const QSignalBlocker block(RowPanel(Row)->CmBRelation);
    for (int i = 0; i < 4; ++i) {
        if (KRelations[i] == Relation) {
            RowPanel(Row)->CmBRelation->setCurrentIndex(i);
        }
    }
    ClearResults();
}

void TDlgRecorderSearch::SetValueText(int Row, const QString& Text) {
    if (Row < 1 || Row > RowCount()) {
        return;
    }
    FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.ValueText = Text;
    TConditionRow* row = FConditionPanels[static_cast<std::size_t>(Row)].Panel;
    // Rewritten only when it differs, so typing keeps its cursor, and blocked so textChanged does
    // not come back here.
    if (row->EdtValue->text() != Text) {
        const QSignalBlocker block(row->EdtValue);
        row->EdtValue->setText(Text);
    }
    ClearResults();
    // A failed parse leaves the previous Value; RowMark reports the row as a bad value instead.
    ParseConditionValue(Row);
    MarkConditionPanel(Row);
    UpdateSearchButton();
}

void TDlgRecorderSearch::LayoutConditionPanels() {
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    for (int i = 1; i <= RowCount(); ++i) {
        TConditionPanel& panel = FConditionPanels[static_cast<std::size_t>(i)];
        TConditionRow* row = panel.Panel;
        row->move(0, (i - 1) * KRowHeight);
        row->SetTag(i);
        const int var = panel.ConditionData.VarIndex;
        // A row whose variable index is out of range or has no UI variable shows "Select".
        TVariable* ui =
            list && var >= 0 && var < list->Count() ? FRecorder->GetUIVariable(list->Items(var)) : nullptr;
        if (var < 0 || !ui) {
            row->BtnVariable->setText(::Translate("Select"));
            row->BtnVariable->setToolTip(QString());
        } else {
            row->BtnVariable->setText(TModuleCommon::FormatRecorderDesc(ui));
            row->BtnVariable->setToolTip(TModuleCommon::FormatRecorderHint(ui));
        }
        {
            const QSignalBlocker block(row->CmBRelation);
            for (int k = 0; k < 4; ++k) {
                if (KRelations[k] == panel.ConditionData.Relation) {
                    row->CmBRelation->setCurrentIndex(k);
                }
            }
        }
        if (row->EdtValue->text() != panel.ConditionData.ValueText) {
            const QSignalBlocker block(row->EdtValue);
            row->EdtValue->setText(panel.ConditionData.ValueText);
        }
        ParseConditionValue(i);
        MarkConditionPanel(i);
    }
    // std::max keeps the height at 0 should the vector be empty and RowCount -1.
    FRowsHost->resize(321, std::max(0, RowCount()) * KRowHeight);
}

bool TDlgRecorderSearch::ParseConditionValue(int Row) {
    TConditionData& data = FConditionPanels[static_cast<std::size_t>(Row)].ConditionData;
    double value = 0;
    const bool ok = TCommon::TryStringToFloatWithCommonSeparators(data.ValueText, value);
    if (ok) {
        data.Value = value;
    }
    return ok;
}

TColor TDlgRecorderSearch::RowMark(int Row) const {
    // Parses again rather than trusting Value, since Value keeps its last good number when the
    // text no longer parses.
    const TConditionData& data = FConditionPanels.at(static_cast<std::size_t>(Row)).ConditionData;
    double value = 0;
    // Checked first, so a row with no variable and a bad value is marked only as missing its
    // variable.
    if (data.VarIndex < 0) {
        return KRowMissingVariable;
    }
    if (!TCommon::TryStringToFloatWithCommonSeparators(data.ValueText, value)) {
        return KRowBadValue;
    }
    return clNone;
}

void TDlgRecorderSearch::MarkConditionPanel(int Row) {
    TConditionRow* row = FConditionPanels[static_cast<std::size_t>(Row)].Panel;
    const TColor mark = RowMark(Row);
    // Starts from the dialog's palette, so a sound row takes the dialog's colours again once its
    // fault is gone.
    QPalette p = palette();
    if (mark != clNone) {
        p.setColor(QPalette::Window, ColorToQColor(mark));
    }
    row->setPalette(p);
    QStringList hint;
    if (FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.VarIndex < 0) {
        hint << ::Translate("All conditions must have selected parameters.");
    }
    // Since RowMark reports the missing variable first, a row lacking both gets only the parameter
    // hint.
    if (mark == KRowBadValue) {
        hint << ::Translate("All values must have correct format.");
    }
    row->setToolTip(hint.join(QLatin1Char('\n')));
}

void TDlgRecorderSearch::AdvGwBVariableClick(int Row) {
    // The row is stored on the menu before it is built, as both the menu builder and the item
    // click read it from there.
    PopMnSearchVars->setProperty("Tag", Row);
    PopMnSearchVarsPopup();
    TConditionRow* row = RowPanel(Row);
    // Opens under the row's variable button, or at the cursor when the row is gone.
    PopMnSearchVars->popup(row ? row->BtnVariable->mapToGlobal(QPoint(0, row->BtnVariable->height()))
                               : QCursor::pos());
}

void TDlgRecorderSearch::PopMnSearchVarsPopup() {
    const int row = PopMnSearchVars->property("Tag").toInt();
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    TVariable* current = nullptr;
    if (list && row >= 1 && row <= RowCount()) {
        const int var = Condition(row).VarIndex;
        // The row's current variable, passed to the menu builder with the menu's other options.
        current = var >= 0 && var < list->Count() ? list->Items(var)->Source : nullptr;
    }
    const TRecorderMenuContext context = ProgramRecorderMenuContext(FRecorder);
    BuildRecorderChannelMenu(
        PopMnSearchVars, current, [list] { return list ? list->Count() : 0; },
        [list](int I) { return list ? list->Items(I) : nullptr; }, false, false, false,
        [this](QAction* Item) { PopMnSearchItemClick(Item); }, nullptr, {}, {}, {}, {}, context);
}

void TDlgRecorderSearch::PopMnSearchItemClick(QAction* Item) {
    // The item's data is read as one above the variable index: data 1 selects index 0, and 0 or no
    // item selects nothing.
    const int tag = Item ? Item->data().toInt() : 0;
    const int row = PopMnSearchVars->property("Tag").toInt();
    if (tag > 0 && row > 0) {
        SelectConditionVariable(row, tag - 1);
    }
    PopMnSearchVars->setProperty("Tag", 0);
}

// ------------------------------------------------------------------------------------------------
// Search and results

bool TDlgRecorderSearch::CanSearch() const {
    // Searchable only with at least one row and every row unmarked.
    if (RowCount() < 1) {
        return false;
    }
    for (int i = 1; i <= RowCount(); ++i) {
        if (RowMark(i) != clNone) {
            return false;
        }
    }
    return true;
}

void TDlgRecorderSearch::UpdateSearchButton() {
    const bool can = CanSearch();
    BtnSearch->setEnabled(can);
    // While disabled, the tooltip lists all three requirements, not just the one that fails.
    BtnSearch->setToolTip(can ? QString()
                              : ::Translate("At least one condition must be added.") + QLatin1Char('\n') +
                                    ::Translate("All conditions must have selected parameters.") +
                                    QLatin1Char('\n') + ::Translate("All values must have correct format."));
}

void TDlgRecorderSearch::BtnSearchClick() {
    // Clicking while the conditions are not ready only beeps.
    if (!CanSearch() || !FRecorder) {
        if (::Common) {
            ::Common->WarningBeep(QStringLiteral("BtnSearchClick"), false);
        }
        return;
    }
    // The search runs synchronously, between setting and restoring the wait cursor; UpdateUI then
    // fills the list and replaces the "searching" status.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowSearchStatus(true);
    FRecorder->ClearSearchResults(false);
    RunSearch();
    UpdateUI(true);
    QApplication::restoreOverrideCursor();
}

void TDlgRecorderSearch::RunSearch() {
    // From now on an empty result list shows "Results not found".
    FWasSearching = true;
    TConditionDataArray conditions;
    // Every element is copied, element 0 included.
    for (const TConditionPanel& panel : FConditionPanels) {
        conditions.push_back(panel.ConditionData);
    }
    // Combination 1 asks for all conditions, 0 for any.
    FRecorder->PerformSearch(conditions, FCoditionsType == 1, true);
}

// Three states: searching in green, not found in red, or no text; the status panel shows only with
// text, and the list moves down 24 pixels to make room.
void TDlgRecorderSearch::ShowSearchStatus(bool Searching) {
    QPalette p = LblSearchStatus->palette();
    if (Searching) {
        LblSearchStatus->setText(::Translate("Searching in progress") + QStringLiteral("..."));
        p.setColor(QPalette::WindowText, KSearchingColor);
    } else if (!FWasSearching || LsVResults->topLevelItemCount() > 0) {
        LblSearchStatus->clear();
    } else {
        LblSearchStatus->setText(::Translate("Results not found") + QStringLiteral(" !!!"));
        p.setColor(QPalette::WindowText, KNotFoundColor);
    }
    LblSearchStatus->setPalette(p);
    const bool shown = !LblSearchStatus->text().isEmpty();
    PnlSearchProgress->setVisible(shown);
    LsVResults->setGeometry(0, shown ? 24 : 0, KResultsWidth, height() - (shown ? 24 : 0));
}

QString TDlgRecorderSearch::PositionTimeText(int Position) const {
    // Times are measured from sample 0; if that sample is missing, from the sample itself, giving
    // all zeros.
    const TRecDataArray sample = FRecorder ? FRecorder->FindSample(Position) : TRecDataArray();
    const TRecDataArray first = FRecorder ? FRecorder->FindSample(0) : TRecDataArray();
    if (!sample) {
        return QStringLiteral("?");
    }
    const TDateTime start = first ? first.When() : sample.When();
    return FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), sample.When() - start, ProcessFormatSettings());
}

void TDlgRecorderSearch::FillResultsList() {
    // FFilling keeps the selection change from clearing the list from reaching the recorder.
    FFilling = true;
    LsVResults->setUpdatesEnabled(false);
    LsVResults->clear();
    const TRecorderBuffer* buffer = FRecorder ? FRecorder->Buffer() : nullptr;
    if (buffer) {
        for (const TRecSearch& found : buffer->SearchResults()) {
            auto* item = new QTreeWidgetItem(LsVResults);
            item->setText(0, PositionTimeText(found.First));
            item->setText(1, QStringLiteral("-"));
            item->setText(2, PositionTimeText(found.Last));
        }
    }
    LsVResults->setUpdatesEnabled(true);
    FFilling = false;
    // The list then selects the recorder's current result.
    SelectCurrentResult();
}

void TDlgRecorderSearch::SelectCurrentResult() {
    const int index = FRecorder ? FRecorder->CurrentSearchIdx() : -1;
    QTreeWidgetItem* item = index >= 0 ? LsVResults->topLevelItem(index) : nullptr;
    FFilling = true;
    // The old row is taken before the selection moves, to choose the scroll direction: moving from
    // row 4 to a row 5 that is out of view places it at the bottom.
    const int before =
        LsVResults->currentItem() ? LsVResults->indexOfTopLevelItem(LsVResults->currentItem()) : -1;
    if (item) {
        LsVResults->setCurrentItem(item);
        // A row not wholly in view becomes the last visible one going forward, else the first.
        const QRect r = LsVResults->visualItemRect(item);
        if (!LsVResults->viewport()->rect().contains(r)) {
            LsVResults->scrollToItem(item, index > before ? QAbstractItemView::PositionAtBottom
                                                          : QAbstractItemView::PositionAtTop);
        }
    } else {
        LsVResults->clearSelection();
    }
    FFilling = false;
}

void TDlgRecorderSearch::LsVResultsSelectItem() {
    // Selection changes the dialog makes itself are not passed on.
    if (FFilling || !FRecorder) {
        return;
    }
    QTreeWidgetItem* item = LsVResults->currentItem();
    const int index = item ? LsVResults->indexOfTopLevelItem(item) : -1;
    // Sent only when the row differs from the recorder's current result, so echoes of the
    // recorder's own moves stop here.
    if (index >= 0 && index != FRecorder->CurrentSearchIdx()) {
        FRecorder->GoToSearchResult(index);
    }
}

void TDlgRecorderSearch::ClearResults() {
    if (FRecorder) {
        FRecorder->ClearSearchResults(true);
    }
    // The recorder tells the dialog through the message queue; the list empties now.
    FillResultsList();
    ShowSearchStatus(false);
}

void TDlgRecorderSearch::OnSearchClear(const TMessageParams&) {
    // The recorder cleared its results: the list, the button and the status are refreshed.
    UpdateUI(true);
}

void TDlgRecorderSearch::OnSearchPosChange(const TMessageParams&) {
    QTreeWidgetItem* item = LsVResults->currentItem();
    const int index = item ? LsVResults->indexOfTopLevelItem(item) : -1;
    // Reselects only when the list's row differs from the recorder's index, for example after Next
    // moved the recorder from result 2 to 3.
    if (FRecorder && index != FRecorder->CurrentSearchIdx()) {
        SelectCurrentResult();
    }
}
