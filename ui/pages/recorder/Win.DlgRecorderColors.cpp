/*
 * A fixed-size dialog for picking each of the 16 recorder channels' curve colours. Each channel
 * gets a bordered box with its variable's description and a colour selector. The selector's popup
 * offers a Default entry, the 16 standard colours and "More colors...", which opens a colour
 * dialog. A choice reaches SelectorSelect through OnSelect, which writes it into the recorder
 * settings and reports the change. The Default button restores all standard colours at once.
 */
#include "Win.DlgRecorderColors.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvStyler.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"
#include "ResizeHelper.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

// One-based channel whose box the next dialog frames in orange; 0 frames none. The constructor
// reads it and resets it to 0, so a caller sets it before each construction.
int RecorderColorsMarkedChannel = 0;

namespace {

constexpr TColor KMarkedBorder = RGBToColor(0xFF, 0x80, 0x00);
constexpr TColor KBorder = RGBToColor(0x80, 0x80, 0x80);
// Seven blanks before the texts of the two full-width entries.
const QString KEntryIndent = QStringLiteral("       ");

// The colour buttons run row by row, two to a row: channels 0 and 8, 1 and 9, ... 7 and 15, so the
// left column shows the colours of channels 0 to 7 and the right one those of 8 to 15.
std::array<TColor, 16> MenuOrder(const TRecorderColorArray& Colors) {
    // Worked example: k = 0 fills order[0] and order[1] with Colors[0] and Colors[8]; k = 7 fills
    // order[14] and order[15] with Colors[7] and Colors[15].
    std::array<TColor, 16> order{};
    for (std::size_t k = 0; k < 8; ++k) {
        order[2 * k] = Colors[k];
        order[2 * k + 1] = Colors[k + 8];
    }
    return order;
}

QColor ToQColor(TColor Color) {
    // Reads red from the lowest byte of TColor, green from the next byte and blue from the third.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color) {
    return RGBToColor(Color.red(), Color.green(), Color.blue());
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TRecorderColorSelector

TRecorderColorSelector::TRecorderColorSelector(TColor DefaultColor,
                                               const std::array<TColor, 16>& ButtonColors, QWidget* Parent)
    : QWidget(Parent), FDefaultColor(DefaultColor), FButtonColors(ButtonColors), FMenu(new QMenu(this)) {
    FMenu->setObjectName(QStringLiteral("ColorSelectorMenu"));
    BuildMenu();
    setCursor(Qt::PointingHandCursor);
}

void TRecorderColorSelector::BuildMenu() {
    auto* panel = new QWidget(FMenu);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    // Entries with text stretch across the row, while colour-only entries are fixed at 36 x 16. A
    // click hides the menu before ChooseEntry, so the menu is already closed when the modal colour
    // dialog may open.
    const auto entryButton = [&](int Entry, const QString& Text, TColor Color) {
        auto* button = new QToolButton(panel);
        button->setObjectName(QStringLiteral("Entry%1").arg(Entry));
        button->setAutoRaise(true);
        if (!Text.isEmpty()) {
            button->setText(Text);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            button->setFixedSize(36, 16);
        }
        const QColor back = ToQColor(Color);
        button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; color: black; "
                                             "border: 1px solid #808080; }")
                                  .arg(back.name()));
        connect(button, &QToolButton::clicked, this, [this, Entry] {
            FMenu->hide();
            ChooseEntry(Entry);
        });
        return button;
    };
    // Default fills row 0 across both columns, the 16 colour buttons fill rows 1 to 8, and More
    // colors fills row 9.
    grid->addWidget(entryButton(KDefaultEntry, KEntryIndent + ::Translate("Default"), FDefaultColor), 0, 0, 1,
                    2);
    for (int k = 0; k < 16; ++k) {
        // Button k is entry k + 1, which keeps the colour entries at 1..16 as EntryColor expects.
        // For example, k = 3 sits at row 2, column 1 and shows FButtonColors[3], which is channel
        // 9's standard colour.
        grid->addWidget(entryButton(k + 1, QString(), FButtonColors[static_cast<std::size_t>(k)]), 1 + k / 2,
                        k % 2);
    }
    grid->addWidget(entryButton(KMoreColorsEntry, KEntryIndent + ::Translate("More colors..."), clWhite), 9,
                    0, 1, 2);
    auto* action = new QWidgetAction(FMenu);
    action->setDefaultWidget(panel);
    FMenu->addAction(action);
}

void TRecorderColorSelector::SetSelectedColor(TColor Value) {
    FSelected = Value;
    update();
}

// Any entry outside Default and 1..16 gives the current selection.
TColor TRecorderColorSelector::EntryColor(int Entry) const {
    if (Entry == KDefaultEntry) {
        return FDefaultColor;
    }
    if (Entry >= 1 && Entry <= 16) {
        return FButtonColors[static_cast<std::size_t>(Entry - 1)];
    }
    return FSelected;
}

void TRecorderColorSelector::ChooseEntry(int Entry) {
    if (Entry != KMoreColorsEntry) {
        Choose(EntryColor(Entry));
        return;
    }
    // The dialog opens on the current colour. On cancel nothing is chosen and OnSelect is not
    // called.
    QColorDialog dialog(ToQColor(FSelected), this);
    dialog.setObjectName(QStringLiteral("CustomColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The desktop dialog's custom colours are process-wide: this selector's own go in, and come
    // back out only on OK.
    for (int i = 0; i < FCustomColors.size() && i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, FCustomColors.at(i));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // On OK every custom slot is copied back, including slots this selector had not filled.
    FCustomColors.clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        FCustomColors << QColorDialog::customColor(i);
    }
    Choose(FromQColor(dialog.selectedColor()));
}

// The shown colour is updated before OnSelect runs, so the handler sees the selector already
// showing the new colour.
void TRecorderColorSelector::Choose(TColor Color) {
    SetSelectedColor(Color);
    if (OnSelect) {
        OnSelect(this, Color);
    }
}

void TRecorderColorSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shrunk by one pixel so the outline's right and bottom edges fall inside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(palette().button());
    painter.drawRect(box);
    const int arrow = 12;
    // The swatch stops 14 pixels short of the right edge (12 for the arrow plus 2 of margin),
    // which leaves room for the arrow.
    painter.fillRect(box.adjusted(2, 2, -arrow - 2, -1), ToQColor(FSelected));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    // The arrow's centre sits 7 pixels left of the right edge, in the middle of the space left
    // beside the swatch.
    const QPoint c(box.right() - arrow / 2 - 1, box.center().y());
    const QPoint tri[] = {c + QPoint(-3, -1), c + QPoint(3, -1), c + QPoint(0, 2)};
    painter.drawPolygon(tri, 3);
}

void TRecorderColorSelector::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        // The menu opens just below the selector's bottom-left corner.
        FMenu->popup(mapToGlobal(QPoint(0, height())));
    }
}

// ------------------------------------------------------------------------------------------------
// TDlgRecorderColors

TDlgRecorderColors::TDlgRecorderColors(TDataRecorder* Recorder, QWidget* Parent)
    : QDialog(Parent), FRecorder(Recorder) {
    setObjectName(QStringLiteral("DlgRecorderColors"));
    setWindowTitle(::Translate("Select colors"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(294, 428);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setBold(true);
    setFont(font);

    // The menu bar stays hidden. Its Close action is also added to the dialog, so Escape rejects
    // the dialog through it.
    MnuDialog = new QMenuBar(this);
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnuDialog->setVisible(false);
    MnIDialogClose = MnuDialog->addAction(::Translate("Close"));
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(MnIDialogClose);
    connect(MnIDialogClose, &QAction::triggered, this, &QDialog::reject);

    ColorsGrid = new QWidget(this);
    ColorsGrid->setObjectName(QStringLiteral("ColorsGrid"));
    ColorsGrid->setGeometry(6, 12, 277, 379);
    auto* grid = new QGridLayout(ColorsGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    AdvGwBStandardColors = new TAdvGlowButton(this);
    AdvGwBStandardColors->setObjectName(QStringLiteral("AdvGwBStandardColors"));
    AdvGwBStandardColors->SetCaption(::Translate("Default"));
    // Centred under the grid: x = (294 - 100) / 2 = 97, and y = 12 + 379 + 9 = 400, which is 9
    // pixels below the grid.
    AdvGwBStandardColors->setGeometry((294 - 100) / 2, 12 + 379 + 9, 100, 20);
    connect(AdvGwBStandardColors, &QAbstractButton::clicked, this, [this] { AdvGwBStandardColorsClick(); });

    if (FRecorder) {
        FRecorder->GetVariablesOrder(FOrder);
    }
    // Converts the one-based channel to zero-based; an unset value of 0 gives -1, which matches no
    // box.
    const int marked = RecorderColorsMarkedChannel - 1;
    const TConfigSectionRecorder* settings = FRecorder ? FRecorder->RecorderSettings() : nullptr;
    // The settings' colours are used when available; without a recorder or settings, the standard
    // colours are shown.
    const TRecorderColorArray& colors = settings ? settings->Colors() : StandardRecorderColors;
    // Every selector's menu offers the standard colours, not the channels' current ones.
    const std::array<TColor, 16> buttons = MenuOrder(StandardRecorderColors);
    for (int i = 0; i < 16; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // With no recorder or an empty name, the channel has no variable, so its label and hint
        // stay empty.
        TVariable* variable =
            FRecorder && !FOrder[index].isEmpty() ? FRecorder->GetUIVariable(FOrder[index]) : nullptr;
        const QString hint = variable ? TModuleCommon::FormatRecorderHint(variable) : QString();
        auto* box = new TAdvGroupBox(ColorsGrid);
        box->setObjectName(QStringLiteral("PnlColorBack%1").arg(i));
        box->SetBorderColor(i == marked ? KMarkedBorder : KBorder);
        box->setToolTip(hint);
        auto* label = new QLabel(variable ? TModuleCommon::FormatRecorderDesc(variable) : QString(), box);
        label->setObjectName(QStringLiteral("LblColor%1").arg(i));
        label->setGeometry(4, 4, 122, 13);
        label->setToolTip(hint);
        // A long channel name takes a smaller font rather than losing its end.
        TResizeHelper::FitCaptionFont(label, TResizeHelper::FontHeightOf(label));
        // Selector i's Default entry is channel i's standard colour.
        auto* selector = new TRecorderColorSelector(StandardRecorderColors[index], buttons, box);
        selector->setObjectName(QStringLiteral("ColorSelector%1").arg(i));
        selector->setGeometry(25, 18, 80, 16);
        selector->setProperty("Tag", i);
        selector->SetSelectedColor(colors[index]);
        selector->OnSelect = [this, i](TRecorderColorSelector*, TColor Color) { SelectorSelect(i, Color); };
        // Channel i goes to row i % 8 and column i / 8, so channels 0 to 7 fill the left column
        // and 8 to 15 the right. For example, i = 9 lands at row 1, column 1.
        grid->addWidget(box, i % 8, i / 8);
        box->setContentsMargins(0, 0, 0, 0);
        grid->setRowStretch(i % 8, 1);
        grid->setColumnStretch(i / 8, 1);
        FBoxes[index] = box;
        FSelectors[index] = selector;
    }
    // Margins of 4 around every box.
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(8);
    RecorderColorsMarkedChannel = 0;
}

void TDlgRecorderColors::SelectorSelect(int Channel, TColor Color) {
    // Without recorder settings, a choice changes only what the selector shows.
    if (!FRecorder || !FRecorder->RecorderSettings()) {
        return;
    }
    FRecorder->RecorderSettings()->SetValueColor(Channel, Color);
    // Each single colour change is reported at once.
    FRecorder->SettingsChanged();
}

void TDlgRecorderColors::AdvGwBStandardColorsClick() {
    // Nothing is restored if Common is missing or the user answers no.
    if (!Common ||
        !Common->YesNoQuestion(::Translate("Do you want to restore all standard recorder colors?"))) {
        return;
    }
    if (FRecorder && FRecorder->RecorderSettings()) {
        FRecorder->RecorderSettings()->SetColors(
            std::vector<TColor>(StandardRecorderColors.begin(), StandardRecorderColors.end()));
    }
    // The selectors are reset even without settings. SetSelectedColor does not call OnSelect, so
    // SelectorSelect is not triggered for each channel; one SettingsChanged call follows instead.
    for (std::size_t i = 0; i < FSelectors.size(); ++i) {
        FSelectors[i]->SetSelectedColor(StandardRecorderColors[i]);
    }
    if (FRecorder) {
        FRecorder->SettingsChanged();
    }
}
