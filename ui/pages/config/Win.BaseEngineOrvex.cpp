/*
 * Implements the binding vocabulary of the engine forms. Each Bind helper turns a variable and a
 * control into one event-engine declaration, and its option set fixes the direction, what is shown
 * and the property used. The variable-change handlers, the default menu and edit handlers go
 * through the shared binding utilities. Track-bar steps and indicator sizing act on the target
 * page's controls, found by the engine control's name. A helper that needs the binding utilities
 * throws EProgrammingError when they have not been created, and so do a missing event or control.
 */
#include "Win.BaseEngineOrvex.h"

#include "AdvGlowButton.h"
#include "Lib.BindingUtils.h"
#include "Lib.ControlRtti.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

TBaseEngineOrvex::TBaseEngineOrvex(QWidget* Parent) : TBaseEvents(Parent) {}

namespace {

// Every forwarder comes through here, so a call made before the binding utilities exist throws
// instead of dereferencing null.
TBindingUtils& Utils() {
    if (!BindingUtils) {
        throw EProgrammingError(QStringLiteral("Binding utilities not created"));
    }
    return *BindingUtils;
}

}  // namespace

void TBaseEngineOrvex::ProcessActiveStateChangedOnlyOnline(const TVariableChange& Change) {
    Utils().ProcessActiveStateChangedOnlyOnline(Change);
}

void TBaseEngineOrvex::ProcessActiveStateChangedWithOffline(const TVariableChange& Change) {
    Utils().ProcessActiveStateChangedWithOffline(Change);
}

void TBaseEngineOrvex::ProcessActiveChangedOnlyOnline(const TVariableChange& Change) {
    Utils().ProcessActiveChangedOnlyOnline(Change);
}

void TBaseEngineOrvex::ProcessActiveChangedWithOffline(const TVariableChange& Change) {
    Utils().ProcessActiveChangedWithOffline(Change);
}

// QSlider::setValue clamps to the slider's range, so at the minimum the value stays put and no
// change is reported.
void TBaseEngineOrvex::TrackBarDecrease(QSlider* ATrackBar) {
    if (auto* slider = FindTargetPageControl<QSlider>(ATrackBar)) {
        slider->setValue(slider->value() - slider->singleStep());
    }
}

void TBaseEngineOrvex::TrackBarIncrease(QSlider* ATrackBar) {
    if (auto* slider = FindTargetPageControl<QSlider>(ATrackBar)) {
        slider->setValue(slider->value() + slider->singleStep());
    }
}

// The event captures this, so it must not be run after the engine is gone.
TVariableChangeEvent TBaseEngineOrvex::Handler(TEngineHandler Method) {
    return [this, Method](const TVariableChange& Change) { (this->*Method)(Change); };
}

TBindingInfo* TBaseEngineOrvex::BindValueMenu(TVariable* V, TAdvGlowButton* C,
                                              const std::vector<double>& Values, const QString& WholeFormat,
                                              const QString& FractionFormat, bool DisabledItem,
                                              const QString& DisabledText, double Factor, double GroupBy,
                                              const QString& Prefix) {
    // The value menu is read-write; DisabledItem adds the extra item, whose caption DisabledText
    // is passed on. The menu call takes the fraction format before the whole format.
    TBindOptions options{boReadWrite, boValueMenu};
    if (DisabledItem) {
        options.Include(boDisabledItem);
    }
    return EventEngine->Bind(V, C, QStringLiteral("Caption"), options)
        ->SetMenuValueArray(Values, FractionFormat, WholeFormat, DisabledText, Prefix, Factor, GroupBy);
}

TBindingInfo* TBaseEngineOrvex::BindIndexMenu(TVariable* V, TAdvGlowButton* C, const QStringList& Texts,
                                              bool OneBased, bool DisabledItem) {
    // OneBased and DisabledItem are independent and may both be set.
    TBindOptions options{boReadWrite, boIndexMenu};
    if (OneBased) {
        options.Include(boOneBased);
    }
    if (DisabledItem) {
        options.Include(boDisabledItem);
    }
    return EventEngine->Bind(V, C, QStringLiteral("Caption"), options)->SetMenuStringArray(Texts);
}

TBindingInfo* TBaseEngineOrvex::BindChoiceMenu(TVariable* V, TCustomParam<std::uint8_t>* Param,
                                               TAdvGlowButton* C, const TVariableChangeEvent& Click) {
    // Variable changes always reach GlowButtonMenu_VariableChanged; a click runs Click when one is
    // given, else the utilities' default menu-click handler.
    TBindingUtils& utils = Utils();
    return EventEngine->BindCustomParam(
        V, Param, C, utils.Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
        Click ? Click : utils.Handler(&TBindingUtils::GlowButtonMenu_MenuClicked));
}

TBindingInfo* TBaseEngineOrvex::BindCheck(TVariable* V, QCheckBox* C) {
    // The Checked property is read and written as a flag, and the write happens on the check box's
    // OnClick.
    return EventEngine->Bind(V, C, QStringLiteral("Checked"), {boReadWrite, boBoolValue},
                             QStringLiteral("OnClick"));
}

TBindingInfo* TBaseEngineOrvex::BindTrack(TVariable* V, QSlider* C) {
    // Showing the variable never writes it back: a value beyond the track bar's range is shown
    // clamped without changing the setting; only the user's moves (and the step buttons) write.
    return EventEngine->BindReadWrite(
        V, C,
        [](const TVariableChange& Change) {
            // The blocker keeps this setValue from firing OnChange, so showing a value never runs
            // the write handler below.
            if (auto* slider = qobject_cast<QSlider*>(Change.Control)) {
                const QSignalBlocker block(slider);
                slider->setValue(Change.Variable->IntValue());
            }
        },
        [](const TVariableChange& Change) {
            auto* slider = qobject_cast<QSlider*>(Change.Control);
            if (!slider) {
                return;
            }
            // The compare and the write happen under one section lock; an unchanged slider value
            // is not written again.
            TVariable::TSectionLock lock("BaseEngineOrvex.Track");
            if (Change.Variable->IntValue() != slider->value()) {
                Change.Variable->SetIntValue(slider->value());
            }
        },
        QStringLiteral("OnChange"));
}

TBindingInfo* TBaseEngineOrvex::BindText(TVariable* V, QObject* C, const QString& Property) {
    // Read-only and formatted; Property defaults to "Caption", so other controls pass "Text".
    return EventEngine->Bind(V, C, Property, {boReadOnly, boFormatted});
}

TBindingInfo* TBaseEngineOrvex::BindHint(TVariable* V, QObject* C) {
    // Same "Hint" property as BindDescHint; the two differ only in boVarHint against boVarDesc.
    return EventEngine->Bind(V, C, QStringLiteral("Hint"), {boReadOnly, boVarHint});
}

TBindingInfo* TBaseEngineOrvex::BindDescHint(TVariable* V, QObject* C) {
    return EventEngine->Bind(V, C, QStringLiteral("Hint"), {boReadOnly, boVarDesc});
}

TBindingInfo* TBaseEngineOrvex::BindVisible(TVariable* V, QObject* C) {
    return EventEngine->Bind(V, C, QStringLiteral("Visible"), {boReadOnly, boBoolValue});
}

TBindingInfo* TBaseEngineOrvex::BindHandler(TVariable* V, QObject* C, const TVariableChangeEvent& Handler) {
    // Read-only: Handler runs on variable changes, and nothing is written back from the control.
    return EventEngine->BindReadOnly(V, C, Handler);
}

TBindingInfo* TBaseEngineOrvex::BindEdit(TVariable* V, QLineEdit* C, const TVariableChangeEvent& RangeCheck) {
    // EdtVariableChangedEx shows the value; RangeCheck is the write side, run on OnChange, so it
    // alone decides whether and what gets written.
    return EventEngine->BindReadWrite(V, C, Utils().Handler(&TBindingUtils::EdtVariableChangedEx), RangeCheck,
                                      QStringLiteral("OnChange"));
}

void TBaseEngineOrvex::SetClick(QObject* Control, const std::function<void(QObject* Sender)>& Handler,
                                const char* EventName) {
    // SetEvent returns false when the control has no event of that name; the error names both the
    // control and the event.
    if (!ControlRtti::SetEvent(Control, QLatin1String(EventName), TNotifyEvent(Handler))) {
        throw EProgrammingError(QStringLiteral("%s has no event %s"),
                                {Control->objectName(), QString::fromLatin1(EventName)});
    }
}

void TBaseEngineOrvex::SetUDClick(QObject* Control, const TUDClickEvent& Handler) {
    if (!ControlRtti::SetEvent(Control, QStringLiteral("OnClick"), Handler)) {
        throw EProgrammingError(QStringLiteral("%s has no event OnClick"), {Control->objectName()});
    }
}

// Always throws, which is why Ctl may return the control straight after calling it.
void TBaseEngineOrvex::MissingControl(const char* Name) const {
    throw EProgrammingError(QStringLiteral("%s has no control %s"),
                            {objectName(), QString::fromLatin1(Name)});
}

void TBaseEngineOrvex::ResizeStatusIndicators(QWidget* AControl, const std::vector<TIndicator>& Indicators) {
    // With AControl null every pair is sized; otherwise only the pairs whose panel is AControl. A
    // pair whose panel or indicator is missing on this form is skipped.
    for (const TIndicator& indicator : Indicators) {
        if (AControl && AControl->objectName() != QLatin1String(indicator.Panel)) {
            continue;
        }
        QObject* panel = findChild<QObject*>(QLatin1String(indicator.Panel));
        QObject* mine = findChild<QObject*>(QLatin1String(indicator.Indicator));
        if (panel && mine) {
            ResizeStatusIndicator(AControl, panel, mine);
        }
    }
}
