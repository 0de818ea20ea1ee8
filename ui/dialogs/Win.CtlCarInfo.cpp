/*
 * Builds the car and workshop details panel: edits for engine power, capacity and production year,
 * a nozzle-size drop-down, a TURBO check box, two byte-limited text memos and four buttons that
 * run controller actions found by name. FormCreate places every widget at fixed coordinates and
 * then calls MakeBindings, which ties them through Binder to the Tarvo module's UI-state
 * variables. Variable changes refresh the widgets, the horsepower label, the remaining-byte
 * counters and the "required" marks, and edits write back to the variables. TByteLimitedMemo keeps
 * its text within a UTF-8 byte budget counted with CR LF line breaks and reports each edit through
 * OnChange. PredefinedSettingsChanged locks the car fields while the DI module's predefined
 * settings are active, and UpdateCyclicValues enables the file buttons only while the saved
 * workshop file exists.
 */
#include "Win.CtlCarInfo.h"

#include "AdvGlowButton.h"
#include "AdvStyler.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString KCategory = QStringLiteral("CtlCarInfo");
// Kilowatts to horsepower; for example 100 kW gives 135.962, shown as "136.0".
constexpr double KHorsepowerPerKw = 1.35962;

// Null when there is no manager or no such module; MakeBindings then binds nothing.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

TModuleDI* Di() {
    return OrvexManager ? OrvexManager->FindModule<TModuleDI>() : nullptr;
}

QString RequiredHint() {
    return QStringLiteral("* ") + ::Translate("Required to start Auto-Setup process");
}

// The action is looked up by object name in the view switcher's action list; the result is null
// when ViewSwitcher is not a TViewSwitcher or the name is not found.
QAction* ControllerAction(const char* Name) {
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    QObject* list = switcher ? switcher->ActionList() : nullptr;
    return list ? list->findChild<QAction*>(QLatin1String(Name)) : nullptr;
}

// Returns the same widget, so creating, naming and placing it fit in one member initialiser or
// assignment.
template <class W>
W* Named(W* Widget, const char* Name, int X, int Y, int Width, int Height) {
    Widget->setObjectName(QLatin1String(Name));
    Widget->setGeometry(X, Y, Width, Height);
    return Widget;
}

// An unnamed unit label with a fixed height of 21; no member keeps it.
QLabel* Caption(QWidget* Parent, const QString& Text, int X, int Y, int Width) {
    auto* label = new QLabel(Text, Parent);
    label->setGeometry(X, Y, Width, 21);
    return label;
}

}  // namespace

// --- TByteLimitedMemo

TByteLimitedMemo::TByteLimitedMemo(int MaxBytes, QWidget* Parent)
    : QPlainTextEdit(Parent), FMaxBytes(MaxBytes) {
    // Tab moves the focus instead of being typed into the text.
    setTabChangesFocus(true);
    // Every change, typed or set in code, reaches TextChanged; FUpdating marks the changes made by
    // this class.
    connect(this, &QPlainTextEdit::textChanged, this, &TByteLimitedMemo::TextChanged);
}

// The variable's form of the text: each LF from the editor becomes CR LF, so a line break counts
// two bytes; "a\nb" gives "a\r\nb", 4 bytes.
QString TByteLimitedMemo::VariableText() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// Takes the variable's CR LF form back to the editor's LF form.
void TByteLimitedMemo::SetVariableText(const QString& Text) {
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // After OnChange writes the variable, the binding calls this with the same text; returning
    // here keeps the caret where the user is typing.
    if (text == toPlainText()) {
        return;
    }
    // Suppresses TextChanged, so setting the text does not call OnChange and write the variable
    // again.
    FUpdating = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    FUpdating = false;
}

// Keeps the longest prefix whose UTF-8 size fits MaxBytes, never splitting a character; "aé€" with
// MaxBytes 4 counts 1 + 2 = 3 bytes, then the euro's 3 bytes would make 6, so "aé" is kept.
// MaxBytes 0 gives an empty string.
QString TByteLimitedMemo::CutToBytes(const QString& Text, int MaxBytes) {
    QString kept;
    int bytes = 0;
    for (int i = 0; i < Text.size();) {
        // A surrogate pair is one character.
        const int length = Text[i].isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
        const QString character = Text.mid(i, length);
        // One to four bytes, depending on the character.
        const int size = int(character.toUtf8().size());
        if (bytes + size > MaxBytes) {
            break;
        }
        bytes += size;
        kept += character;
        i += length;
    }
    return kept;
}

// Trims typed or pasted text that exceeds the budget, then calls OnChange with whatever text
// remains.
void TByteLimitedMemo::TextChanged() {
    if (FUpdating) {
        return;
    }
    const QString text = VariableText();
    if (text.toUtf8().size() > FMaxBytes) {
        // Caret position in the editor's LF text, taken before the text is replaced.
        const int cursor = textCursor().position();
        QString cut = CutToBytes(text, FMaxBytes);
        // A CR whose LF did not fit is no line break.
        if (cut.endsWith(QLatin1Char('\r'))) {
            cut.chop(1);
        }
        // The cut was measured in the CR LF form but goes back to the editor in its LF form.
        cut.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        FUpdating = true;
        setPlainText(cut);
        QTextCursor c = textCursor();
        // The old caret may now lie past the shortened text, so it is clamped to the new length.
        c.setPosition(std::min<int>(cursor, int(cut.size())));
        setTextCursor(c);
        FUpdating = false;
    }
    // Set by BindMemo; without a binding, edits go nowhere.
    if (OnChange) {
        OnChange();
    }
}

// --- TCtlCarInfo

TCtlCarInfo::TCtlCarInfo(QWidget* Parent)
    : QWidget(Parent),
      FPanel(nullptr),
      PnlInfo(Named(new QWidget(this), "PnlInfo", 0, 0, 600, 300)),
      LblEnginePowerCaption(nullptr),
      EdtEnginePower(nullptr),
      LblEnginePowerHPValue(nullptr),
      LblEngineCapacity(nullptr),
      EdtEngineCapacity(nullptr),
      LblNozzleSize(nullptr),
      GwBNozzleSize(nullptr),
      LblProductionYear(nullptr),
      EdtProductionYear(nullptr),
      ChBConfEngineTurbo(nullptr),
      PnlWorkshopInfoStr(nullptr),
      MemCarInfoDetails(nullptr),
      LblCarDetailsRemaining(nullptr),
      PnlWorkshopInfoDetails(nullptr),
      MemWorkshopInfoDetails(nullptr),
      LbWorkshopDetailsRemaining(nullptr),
      AdvGwBLoadWorkshopInfo(nullptr),
      AdvGwBSaveWorkshopInfo(nullptr),
      AdvGwBDeleteWorkshopInfo(nullptr),
      AdvGwBShowWorkshopInfo(nullptr) {
    // The object name is the same string used as the category of every binding made here.
    setObjectName(KCategory);
    setWindowTitle(QStringLiteral("Car and workshop details"));
    resize(600, 300);
    // Creates the child widgets that were initialised to null above and binds them.
    FormCreate();
}

TCtlCarInfo::~TCtlCarInfo() {
    // The bindings' handlers capture this and the child widgets, so they are removed before those
    // are destroyed; there is nothing to remove when no Binder exists.
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

// The nozzle menu's values: two special entries first, 255 and 0, then 1.4 to 3.5 mm in 0.1 steps,
// which makes 24 entries. Each value is divided from a whole number of tenths, so no rounding
// error builds up.
std::vector<double> TCtlCarInfo::NozzleSizes() {
    std::vector<double> values{255, 0};
    for (int tenths = 14; tenths <= 35; ++tenths) {
        values.push_back(tenths / 10.0);
    }
    return values;
}

void TCtlCarInfo::FormCreate() {
    // --- car details
    auto* car = Named(new QGroupBox(::Translate("Car details"), PnlInfo), "GrBCarDetails", 4, 4, 592, 160);
    LblEnginePowerCaption =
        Named(new QLabel(::Translate("Engine power:"), car), "LblEnginePowerCaption", 10, 24, 130, 21);
    EdtEnginePower = Named(new QLineEdit(car), "EdtEnginePower", 144, 24, 60, 21);
    Caption(car, QStringLiteral("[kW]"), 208, 24, 34);
    LblEnginePowerHPValue = Named(new QLabel(car), "LblEnginePowerHPValue", 244, 24, 50, 21);
    LblEnginePowerHPValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Caption(car, QStringLiteral("[HP]"), 298, 24, 34);
    LblEngineCapacity =
        Named(new QLabel(::Translate("Engine capacity:"), car), "LblEngineCapacity", 10, 50, 130, 21);
    EdtEngineCapacity = Named(new QLineEdit(car), "EdtEngineCapacity", 144, 50, 60, 21);
    Caption(car, QStringLiteral("[ccm]"), 208, 50, 40);
    LblNozzleSize = Named(new QLabel(::Translate("Nozzle size:"), car), "LblNozzleSize", 10, 76, 130, 21);
    GwBNozzleSize = Named(new TAdvGlowButton(car), "GwBNozzleSize", 144, 74, 100, 24);
    GwBNozzleSize->SetDropDownButton(true);
    Caption(car, QStringLiteral("[mm]"), 248, 76, 40);
    LblProductionYear =
        Named(new QLabel(::Translate("Year of production:"), car), "LblProductionYear", 10, 102, 130, 21);
    EdtProductionYear = Named(new QLineEdit(car), "EdtProductionYear", 144, 102, 60, 21);
    // At most four characters.
    EdtProductionYear->setMaxLength(4);
    ChBConfEngineTurbo =
        Named(new QCheckBox(QStringLiteral("TURBO"), car), "ChBConfEngineTurbo", 144, 130, 100, 21);
    // Panel around the car memo; MarkPanel colours its background when the text is required but
    // missing.
    PnlWorkshopInfoStr = Named(new QWidget(car), "PnlWorkshopInfoStr", 334, 20, 254, 110);
    Named(new QLabel(::Translate("(model, engine code, VIN, reducer, etc...)"), PnlWorkshopInfoStr),
          "LblCarInfoDetails", 1, 0, 252, 18);
    MemCarInfoDetails =
        Named(new TByteLimitedMemo(KCarInfoBytes, PnlWorkshopInfoStr), "MemCarInfoDetails", 3, 20, 248, 86);
    LblCarDetailsRemaining = Named(new QLabel(car), "LblCarDetailsRemaining", 540, 132, 44, 21);
    LblCarDetailsRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // --- workshop details
    auto* workshop = Named(new QGroupBox(::Translate("Workshop details"), PnlInfo), "GrBWorkshopDetails", 4,
                           170, 592, 126);
    PnlWorkshopInfoDetails = Named(new QWidget(workshop), "PnlWorkshopInfoDetails", 10, 20, 430, 98);
    Named(new QLabel(::Translate("(name, contact phone, email, etc...)"), PnlWorkshopInfoDetails),
          "LblWorkshopInfoDetails", 3, 0, 424, 18);
    MemWorkshopInfoDetails = Named(new TByteLimitedMemo(KWorkshopInfoBytes, PnlWorkshopInfoDetails),
                                   "MemWorkshopInfoDetails", 3, 20, 424, 74);
    LbWorkshopDetailsRemaining = Named(new QLabel(workshop), "LbWorkshopDetailsRemaining", 396, 98, 44, 21);
    LbWorkshopDetailsRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One row per button: where to store it, its object name, the controller action it runs and
    // its tooltip.
    const struct {
        TAdvGlowButton** Button;
        const char* Name;
        const char* Action;
        const char* Hint;
    } buttons[] = {
        {&AdvGwBLoadWorkshopInfo, "AdvGwBLoadWorkshopInfo", "ActWorkshopInfoLoadFromFile",
         "Load workshop informations saved on this PC"},
        {&AdvGwBSaveWorkshopInfo, "AdvGwBSaveWorkshopInfo", "ActWorkshopInfoSaveToFile",
         "Save workshop informations on this PC"},
        {&AdvGwBDeleteWorkshopInfo, "AdvGwBDeleteWorkshopInfo", "ActWorkshopInfoDeleteFile",
         "Delete workshop informations saved on this PC"},
        {&AdvGwBShowWorkshopInfo, "AdvGwBShowWorkshopInfo", "ActWorkshopInfoShowFile",
         "Show workshop informations saved on this PC"},
    };
    int top = 20;
    for (const auto& b : buttons) {
        auto* button = Named(new TAdvGlowButton(workshop), b.Name, 450, top, 130, 22);
        // The caption is the tooltip's first word, translated; "Load workshop informations saved
        // on this PC" gives "Load".
        button->SetCaption(::Translate(QString::fromLatin1(b.Hint).section(QLatin1Char(' '), 0, 0)));
        button->setToolTip(::Translate(b.Hint));
        // The string literal lives for the whole program, so the lambda can keep the pointer. The
        // action is looked up again on each click.
        const char* action = b.Action;
        button->OnClick = [action](TAdvGlowButton* Sender) {
            TCommonUi::ExecuteActionOrBeep(ControllerAction(action), Sender);
        };
        *b.Button = button;
        // Buttons are 22 pixels high and stacked 25 pixels apart.
        top += 25;
    }
    FPanel = PnlInfo;
    MakeBindings();
}

// False without a controller, so no "required" marks are shown then.
bool TCtlCarInfo::DeviceUnlocked() {
    return OrvexController && OrvexController->UIFlags()[uiDeviceUnlocked];
}

// Missing data gets the mark colour and the hint only on an unlocked device; otherwise the default
// look is restored.
void TCtlCarInfo::MarkLabel(QLabel* Label, bool Missing) {
    if (Missing && DeviceUnlocked()) {
        QPalette palette = Label->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(KMarkColor));
        Label->setPalette(palette);
        Label->setToolTip(RequiredHint());
    } else {
        // The parent's font (colour) again.
        Label->setPalette(QPalette());
        Label->setToolTip(QString());
    }
}

void TCtlCarInfo::MarkPanel(QWidget* Panel, bool Missing) {
    if (Missing && DeviceUnlocked()) {
        QPalette palette = Panel->palette();
        palette.setColor(QPalette::Window, ColorToQColor(KMarkColor));
        Panel->setPalette(palette);
        // A plain QWidget does not paint its Window colour unless auto-fill is on.
        Panel->setAutoFillBackground(true);
        Panel->setToolTip(RequiredHint());
    } else {
        Panel->setAutoFillBackground(false);
        Panel->setPalette(QPalette());
        Panel->setToolTip(QString());
    }
}

// Binds nothing when either Binder or the Tarvo module is absent, which leaves the widgets
// unconnected.
void TCtlCarInfo::MakeBindings() {
    TModuleTarvo* tarvo = Tarvo();
    if (!Binder || !tarvo) {
        return;
    }
    TUIStateTarvo* t = tarvo->UIState();

    // 1. the nozzle size
    Binder
        ->Bind(t->FConfigNozzleSize, GwBNozzleSize, QStringLiteral("Caption"),
               {boReadWrite, boDisabledItem, boValueMenu}, QString(), KCategory)
        ->SetMenuValueArray(NozzleSizes(), QStringLiteral("%.1f"), QStringLiteral("%.0f"),
                            QStringLiteral("Unknown"), QStringLiteral("No nozzles"), 1, 0)
        ->AddDetails({bdUsePrefixForFirstElement});

    // 2. the three numbers, whole 0 .. 65535
    if (BindingUtils) {
        // Each edit shows its variable and writes it back with a 16-bit check; these bindings are
        // skipped when BindingUtils is absent.
        for (const auto& [variable, edit] :
             {std::pair<TVariable*, QLineEdit*>{t->FConfigEnginePower, EdtEnginePower},
              {t->FConfigEngineCubicCapacity, EdtEngineCapacity},
              {t->FConfigYearOfProduction, EdtProductionYear}}) {
            Binder->BindReadWrite(variable, edit, BindingUtils->Handler(&TBindingUtils::EdtVariableChanged),
                                  BindingUtils->Handler(&TBindingUtils::Edt16bitChanged),
                                  QStringLiteral("OnChange"), KCategory);
        }
    }

    // 3. horsepower
    Binder->BindReadOnly(
        t->FConfigEnginePower, LblEnginePowerHPValue,
        [this](const TVariableChange& Change) {
            // Uses the whole kW value; for example 74 kW becomes 100.61, shown as "100.6".
            LblEnginePowerHPValue->setText(
                Format(QStringLiteral("%.1f"), {Change.Variable->IntValue() * KHorsepowerPerKw}));
        },
        KCategory);

    // 4.-5. the texts and their remaining bytes; 8. their marks
    BindMemo(t->FCarInfo, MemCarInfoDetails, LblCarDetailsRemaining, PnlWorkshopInfoStr,
             [tarvo] { return tarvo->CheckCarInfo_CarInfoStr(); });
    BindMemo(t->FWorkshopInfo, MemWorkshopInfoDetails, LbWorkshopDetailsRemaining, PnlWorkshopInfoDetails,
             [tarvo] { return tarvo->CheckCarInfo_WorkshopStr(); });

    // 6. saving needs a text
    Binder->BindReadOnly(
        t->FWorkshopInfo, AdvGwBSaveWorkshopInfo,
        [this](const TVariableChange& Change) {
            // The save button is disabled, with an explanatory hint, while the workshop text is
            // empty.
            if (CommonUi) {
                CommonUi->EnableControls(
                    AdvGwBSaveWorkshopInfo,
                    !static_cast<TStringVariable*>(Change.Variable)->StringValue().isEmpty(), false,
                    ::Translate("Actual workshop informations are empty and cannot be saved on this PC"));
            }
        },
        KCategory);

    // 7. TURBO, unavailable under Valvetronic
    Binder->Bind(t->FOptionEngineTurbo, ChBConfEngineTurbo, QStringLiteral("Checked"),
                 {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
    // The Valvetronic option controls whether the TURBO check box is enabled.
    if (BindingUtils) {
        Binder->BindReadOnly(t->FOptionEngineValvetronic, ChBConfEngineTurbo,
                             BindingUtils->Handler(&TBindingUtils::DisableControlWhenOptionEnabled),
                             KCategory);
    }
    // The check box's tooltip comes from the variable.
    Binder->Bind(t->FOptionEngineTurbo, ChBConfEngineTurbo, QStringLiteral("Hint"), {boReadOnly, boVarHint},
                 QString(), KCategory);

    // 8. the number marks
    const struct {
        // Each number label is marked again whenever its own variable changes, judged by the
        // module's check function for it.
        TVariable* Variable;
        QLabel* Label;
        bool (TModuleTarvo::*Filled)();
    } marks[] = {
        {t->FConfigEnginePower, LblEnginePowerCaption, &TModuleTarvo::CheckCarInfo_EnginePower},
        {t->FConfigEngineCubicCapacity, LblEngineCapacity, &TModuleTarvo::CheckCarInfo_EngineCapacity},
        {t->FConfigNozzleSize, LblNozzleSize, &TModuleTarvo::CheckCarInfo_NozzleSize},
        {t->FConfigYearOfProduction, LblProductionYear, &TModuleTarvo::CheckCarInfo_YearOfProd}};
    for (const auto& m : marks) {
        QLabel* label = m.Label;
        // The table is local, so the lambda must copy the label and the member pointer instead of
        // holding a reference to the table's row.
        const auto filled = m.Filled;
        Binder->BindReadOnly(
            m.Variable, label,
            [tarvo, label, filled](const TVariableChange&) { MarkLabel(label, !(tarvo->*filled)()); },
            KCategory);
    }

    // 9. predefined settings lock the car's data, not the workshop text nor TURBO
    if (TModuleDI* di = Di()) {
        // Five bindings to one variable, so each change of the predefined settings runs
        // PredefinedSettingsChanged once per control. Nothing is bound when the DI module is
        // absent.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 EdtEnginePower, EdtEngineCapacity, GwBNozzleSize, EdtProductionYear, MemCarInfoDetails}) {
            Binder->BindReadOnly(
                di->UIState()->FPredefinedSettings, control,
                [this](const TVariableChange&) { PredefinedSettingsChanged(); }, KCategory);
        }
    }
}

// Connects one string variable four ways: the memo's text, the write-back on edit, the
// remaining-byte label and the mark on the surrounding panel.
void TCtlCarInfo::BindMemo(TStringVariable* Variable, TByteLimitedMemo* Memo, QLabel* Remaining,
                           QWidget* MarkPanelWidget, const std::function<bool()>& Filled) {
    Binder->BindReadOnly(
        Variable, Memo,
        [Memo](const TVariableChange& Change) {
            Memo->SetVariableText(static_cast<TStringVariable*>(Change.Variable)->StringValue());
        },
        KCategory);
    // An edit writes the CR LF text to the variable; the resulting change then calls
    // SetVariableText with the same text, which returns early.
    Memo->OnChange = [Variable, Memo] {
        const QString text = Memo->VariableText();
        // The lock object lives until the lambda returns, so it is held for the write.
        TVariable::TSectionLock lock("CtlCarInfo.Memo");
        Variable->SetStringValue(text);
    };
    Binder->BindReadOnly(
        Variable, Remaining,
        [Remaining, Memo](const TVariableChange& Change) {
            // Remaining bytes are the limit minus the variable's UTF-8 size in CR LF form; a limit
            // of 100 and "ab\r\nc" (5 bytes) show 95.
            const auto used = static_cast<TStringVariable*>(Change.Variable)->StringValue().toUtf8().size();
            Remaining->setText(QString::number(Memo->MaxBytes() - used));
        },
        KCategory);
    Binder->BindReadOnly(
        Variable, MarkPanelWidget,
        [MarkPanelWidget, Filled](const TVariableChange&) { MarkPanel(MarkPanelWidget, !Filled()); },
        KCategory);
}

// The lock is on only when OrvexLogic exists and reports predefined settings as active; the four
// value controls are disabled with a hint when locked.
void TCtlCarInfo::PredefinedSettingsChanged() {
    const bool locked = OrvexLogic && OrvexLogic->IsPredefinedSettingsActive();
    const QString hint = ::Translate("Cannot edit with predefined settings");
    if (CommonUi) {
        for (QWidget* control : std::initializer_list<QWidget*>{EdtEnginePower, EdtEngineCapacity,
                                                                GwBNozzleSize, EdtProductionYear}) {
            CommonUi->EnableControls(control, !locked, false, hint);
        }
    }
    // The car memo is made read-only instead of disabled and shows the lock through its tooltip,
    // its cursor and its background colour.
    MemCarInfoDetails->setReadOnly(locked);
    MemCarInfoDetails->setToolTip(locked ? hint : QString());
    MemCarInfoDetails->viewport()->setCursor(locked ? Qt::ForbiddenCursor : Qt::IBeamCursor);
    QPalette palette = MemCarInfoDetails->palette();
    palette.setColor(QPalette::Base,
                     locked ? ColorToQColor(KLockedMemoColor) : QPalette().color(QPalette::Base));
    MemCarInfoDetails->setPalette(palette);
}

// The load, delete and show buttons are enabled only while the workshop file exists; an empty file
// name counts as no file. The save button follows the text binding instead.
void TCtlCarInfo::UpdateCyclicValues() {
    const QString file = OrvexController ? OrvexController->WorkshopInfoFile() : QString();
    const bool exists = !file.isEmpty() && QFileInfo::exists(file);
    if (!CommonUi) {
        return;
    }
    for (TAdvGlowButton* button :
         {AdvGwBLoadWorkshopInfo, AdvGwBDeleteWorkshopInfo, AdvGwBShowWorkshopInfo}) {
        // Only on a change: the overlay is made and removed by EnableControls.
        if (button->isEnabled() != exists) {
            // The hint explains why a button is disabled.
            CommonUi->EnableControls(button, exists, false,
                                     ::Translate("No workshop informations have been saved on this PC"));
        }
    }
}
