/*
 * A single colour picker shared across the program. ShowEditor makes the instance on first use,
 * keeps it in a guarded pointer and deletes it at quit. Before each run it points the dialog at
 * the caller's variable and handler, runs it modally and forgets both afterwards. SetColorNew is
 * the one path for every colour the user tries (a preset, the full colour dialog, a click on the
 * old panel, a cancel): it repaints the new panel, writes the variable under the section lock and
 * calls the handler. done settles the outcome: Accepted sets Confirmed, and any other result
 * passes the old colour through SetColorNew again. The preset buttons paint their own colour and
 * hand double clicks, Enter and Esc to callbacks the dialog sets.
 */
#include "Win.DlgColorSelect.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.Common.h"
#include "Lib.Variables.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// QPointer reads as nullptr once the dialog is deleted, so Instance and ShowEditor never get a
// freed dialog.
QPointer<TDlgColorSelect> GInstance;

// Alpha is dropped; for example QColor(255, 128, 0) becomes RGBToColor(255, 128, 0), with red in
// the low byte.
TColor ToColor(const QColor& Color) {
    return RGBToColor(Color.red(), Color.green(), Color.blue());
}

}  // namespace

// --- TColorPresetButton

void TColorPresetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the 3-pixel focus pen inside the widget's rectangle.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(
        QPen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(Qt::darkGray), hasFocus() ? 3 : 1));
    painter.setBrush(ColorToQColor(Color));
    painter.drawRoundedRect(box, 6, 6);
}

void TColorPresetButton::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Only a left double click with a handler set is taken here; any other double click goes on to
    // QPushButton.
    if (Event->button() == Qt::LeftButton && OnDblClick) {
        OnDblClick();
        return;
    }
    QPushButton::mouseDoubleClickEvent(Event);
}

void TColorPresetButton::keyPressEvent(QKeyEvent* Event) {
    const int key = Event->key();
    // Return and Enter pass true, Esc passes false, and none of the three reaches QPushButton.
    // Without a handler they fall through as usual.
    if (OnCloseKey && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        OnCloseKey(key != Qt::Key_Escape);
        return;
    }
    QPushButton::keyPressEvent(Event);
}

// --- TDlgColorSelect

const std::array<TDlgColorSelect::TPreset, 12>& TDlgColorSelect::Presets() {
    // Built once, on the first call; the order fills the 4×3 grid row by row from the top left.
    static const std::array<TPreset, 12> presets = {{
        {"RED", RGBToColor(0xFF, 0x00, 0x00)},
        {"PINK", RGBToColor(0xFF, 0x00, 0x80)},
        {"ORANGE", RGBToColor(0xFF, 0x80, 0x00)},
        {"YELLOW", RGBToColor(0xFF, 0xFF, 0x00)},
        {"LIME", RGBToColor(0x00, 0xFF, 0x00)},
        {"GREEN", RGBToColor(0x00, 0x80, 0x40)},
        {"TEAL", RGBToColor(0x00, 0x80, 0x80)},
        {"AQUA", RGBToColor(0x80, 0xFF, 0xFF)},
        {"BLUE", RGBToColor(0x00, 0x00, 0xFF)},
        {"VIOLET", RGBToColor(0x80, 0x00, 0xFF)},
        {"GRAY", RGBToColor(0x80, 0x80, 0x80)},
        {"WHITE", RGBToColor(0xFF, 0xFF, 0xFF)},
    }};
    return presets;
}

QString TDlgColorSelect::ColorCaption(TColor Color) {
    // For example 0x000080FF gives "RGB: (255,128,0)".
    return Format(QStringLiteral("RGB: (%d,%d,%d)"), {GetRValue(Color), GetGValue(Color), GetBValue(Color)});
}

TDlgColorSelect::TDlgColorSelect(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("DlgColorSelect"));
    setWindowTitle(QStringLiteral("Select color"));
    // Only the system menu (the close button) in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed because every child is placed at absolute coordinates.
    setFixedSize(292, 318);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(9);
    setFont(bold);
    if (Styles) {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, ColorToQColor(Styles->CustomWindowColor()));
        setPalette(colours);
    }

    auto* lblOld = new QLabel(QStringLiteral("Current color:"), this);
    lblOld->setObjectName(QStringLiteral("LblColorOld"));
    lblOld->setGeometry(8, 8, 134, 18);
    auto* lblNew = new QLabel(QStringLiteral("New color:"), this);
    lblNew->setObjectName(QStringLiteral("LblColorNew"));
    lblNew->setGeometry(150, 8, 134, 18);
    // Each panel is a framed label with an event filter, so eventFilter can turn a left release on
    // it into an action.
    const auto panel = [this](const char* Name, const QString& Hint, int Left) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(Name));
        label->setGeometry(Left, 28, 134, 60);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Panel);
        label->setToolTip(Hint);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        return label;
    };
    PnlColorOld = panel("PnlColorOld", QStringLiteral("Restore color"), 8);
    PnlColorNew = panel("PnlColorNew", QStringLiteral("Edit color..."), 150);

    for (std::size_t i = 0; i < FButtons.size(); ++i) {
        auto* button = new TColorPresetButton(this);
        button->setObjectName(QStringLiteral("AdvSmoothButton%1").arg(i + 1));
        // The grid position comes from the index: i = 5 gives column 1 and row 1, so the button
        // sits at (78, 152).
        const int column = static_cast<int>(i % 4);
        const int row = static_cast<int>(i / 4);
        button->setGeometry(8 + column * 70, 98 + row * 54, 66, 50);
        button->Color = Presets()[i].Color;
        button->setToolTip(QStringLiteral("Color: ") + QLatin1String(Presets()[i].Name));
        button->setAutoDefault(false);
        // A click only previews the colour; a double click also confirms it; Enter and Esc close
        // the dialog from a focused preset.
        connect(button, &QPushButton::clicked, this, [this, button] { SetColorNew(button->Color); });
        button->OnDblClick = [this, button] {
            SetColorNew(button->Color);
            done(QDialog::Accepted);
        };
        button->OnCloseKey = [this](bool Ok) { done(Ok ? QDialog::Accepted : QDialog::Rejected); };
        FButtons[i] = button;
    }

    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(64, 266, 100, 36);
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(176, 266, 100, 36);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both panels start at 0. The new panel is painted directly, so FColorNew keeps its
    // initializer and no handler runs.
    SetColorOld(0);
    PaintPanel(PnlColorNew, 0);
}

TDlgColorSelect::~TDlgColorSelect() = default;

TDlgColorSelect* TDlgColorSelect::Instance() {
    return GInstance.data();
}

void TDlgColorSelect::ShowEditor(QWidget* AControl, TVariable* AVariable,
                                 const TVariableChangeEvent& OnColorChange) {
    TDlgColorSelect* dialog = GInstance.data();
    if (!dialog) {
        if (Common) {
            // The common service creates the form when it exists; otherwise the dialog is made
            // here.
            Common->CreateForm(dialog);
        } else {
            dialog = new TDlgColorSelect;
        }
        GInstance = dialog;
        // Kept for the program's life; freed while the application still stands.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    } else if (Common) {
        // Only a reused dialog is translated again here, on each later opening.
        Common->Translate(dialog);
    }
    QWidget* form = AControl ? AControl->window() : nullptr;
    dialog->FVariable = AVariable;
    dialog->FOnColorChange = OnColorChange;
    // With no variable, both colours start at 0.
    const TColor current = AVariable ? AVariable->IntValue() : 0;
    dialog->SetColorOld(current);
    // This already writes the unchanged value and calls the handler once, before the dialog shows.
    dialog->SetColorNew(current);
    if (AControl) {
        // The dialog is placed 20 pixels right of and below the control's top-left corner, in
        // screen coordinates.
        dialog->move(AControl->mapToGlobal(QPoint(20, 20)));
    }
    if (form) {
        // The form's typeface, kept bold at size 9.
        QFont font = form->font();
        font.setBold(true);
        font.setPointSize(9);
        dialog->setFont(font);
    }
    // The dialog could be deleted during exec's event loop (for example by the quit hook), so the
    // clean-up runs only when the guard still holds it.
    QPointer<TDlgColorSelect> guard = dialog;
    dialog->exec();
    if (guard) {
        guard->hide();
        // The caller's objects may go before the next opening.
        guard->FVariable = nullptr;
        guard->FOnColorChange = nullptr;
    }
}

void TDlgColorSelect::PaintPanel(QLabel* Panel, TColor Color) {
    QPalette colours = Panel->palette();
    const QColor colour = ColorToQColor(Color);
    colours.setColor(QPalette::Window, colour);
    // Caption readable on dark and light colours alike.
    colours.setColor(QPalette::WindowText, colour.lightness() < 128 ? Qt::white : Qt::black);
    Panel->setPalette(colours);
    Panel->setText(ColorCaption(Color));
}

void TDlgColorSelect::SetColorOld(TColor Value) {
    FColorOld = Value;
    PaintPanel(PnlColorOld, Value);
}

void TDlgColorSelect::SetColorNew(TColor Value) {
    FColorNew = Value;
    PaintPanel(PnlColorNew, Value);
    if (FVariable) {
        // The lock is held only for the write, not while the handler runs.
        TVariable::TSectionLock lock;
        FVariable->SetIntValue(Value);
    }
    if (FOnColorChange) {
        TVariableChange change;
        // When the dialog was opened without a variable, the handler receives a null Variable.
        change.Variable = FVariable;
        change.Reason = crUserChange;
        FOnColorChange(change);
    }
}

void TDlgColorSelect::CancelForm() {
    // While hidden this does nothing, so it never writes the old colour back outside an editing
    // session.
    if (isVisible()) {
        done(QDialog::Rejected);
    }
}

void TDlgColorSelect::done(int Result) {
    // The close query: OK confirms, anything else restores the colour the variable had.
    if (Result == QDialog::Accepted) {
        FConfirmed = true;
    } else {
        // The restore goes through SetColorNew, so the variable and the handler both get the old
        // colour back.
        SetColorNew(FColorOld);
    }
    QDialog::done(Result);
}

void TDlgColorSelect::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TDlgColorSelect::FormShow() {
    // Cleared on every show, so an earlier OK does not carry over into this session.
    FConfirmed = false;
    QWidget* focus = BtnOk;
    // The focus goes to the first preset that matches the new colour, otherwise to OK; opened on
    // pure red, the RED button gets it, so Enter confirms from there.
    for (TColorPresetButton* button : FButtons) {
        if (button->Color == FColorNew) {
            focus = button;
            break;
        }
    }
    focus->setFocus(Qt::OtherFocusReason);
}

bool TDlgColorSelect::eventFilter(QObject* Watched, QEvent* Event) {
    // The action is taken on the left button's release, not its press; the panel consumes the
    // event.
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == PnlColorOld) {
            SetColorNew(FColorOld);
            return true;
        }
        if (Watched == PnlColorNew) {
            PnlColorNewClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TDlgColorSelect::PnlColorNewClick() {
    // The full colour dialog is made once, as a child of this dialog, and reused on later clicks.
    if (!StdColorSelect) {
        StdColorSelect = new QColorDialog(this);
        StdColorSelect->setObjectName(QStringLiteral("StdColorSelect"));
        // Opened fully, the same everywhere: no desktop dialog.
        StdColorSelect->setOption(QColorDialog::DontUseNativeDialog);
    }
    StdColorSelect->setCurrentColor(ColorToQColor(FColorNew));
    // A cancel in the full dialog leaves the new colour untouched.
    if (StdColorSelect->exec() == QDialog::Accepted) {
        SetColorNew(ToColor(StdColorSelect->selectedColor()));
    }
}
