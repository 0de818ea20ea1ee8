#pragma once
// TBaseEngineOrvex: the base of the engine forms (the configuration engine, later the direct-
// injection one). An engine form is never shown: it holds a copy of every control of the pages it
// serves, built by the same layout function as the page, and declares on those copies what each
// control does. The event engine replays the declarations on every page that has a control of the
// same name and class, so a control standing on two pages behaves the same on both.
//
// The binding vocabulary below is the one the engines' declarations use; each helper records one
// declaration with the event engine (nothing is live until a page is wired):
//   value menu    BindValueMenu    a glow button's drop-down of numbers; a click writes the value
//   index menu    BindIndexMenu    a drop-down of fixed texts; item i writes i (i + 1 one-based)
//   choice menu   BindChoiceMenu   the edition's choice list (red caption for a value not offered)
//   check         BindCheck        a check box on a flag
//   track         BindTrack        a track bar (QSlider) on an integer
//   text          BindText         the formatted value into "Caption" or "Text"
//   hint          BindHint         the variable's hint; BindDescHint its description
//   visible       BindVisible      visible while the flag is set
//   handler       BindHandler      a variable-change handler run on every change
//   edit          BindEdit         an integer edit checked against a range
// Main thread only; a handler that needs page controls brackets itself with
// EventEngine->BeginEvent/EndEvent, between which the target page is the page that fired.

#include "Lib.EventEngine.h"

#include <QStringList>
#include <vector>

class QCheckBox;
class QLineEdit;
class QSlider;
class TAdvGlowButton;
class TBindingUtils;

class TBaseEngineOrvex : public TBaseEvents {
public:
    explicit TBaseEngineOrvex(QWidget* Parent = nullptr);

    // Variable-change handlers owned by the engine: forwarded to the binding utilities.
    void ProcessActiveStateChangedOnlyOnline(const TVariableChange& Change);
    void ProcessActiveStateChangedWithOffline(const TVariableChange& Change);
    void ProcessActiveChangedOnlyOnline(const TVariableChange& Change);
    void ProcessActiveChangedWithOffline(const TVariableChange& Change);

    // The target page's track bar of ATrackBar's name one LineSize ("pageStep" of a QSlider is
    // not used) down or up, clamped by the slider; nothing when the page has none. Its change
    // event then writes the variable through its binding.
    void TrackBarDecrease(QSlider* ATrackBar);
    void TrackBarIncrease(QSlider* ATrackBar);

    using TBaseEvents::FindTargetPageControl;
    // The target page's control of AControl's name, typed; nullptr without a page, a control, or
    // when the page's control is of another class.
    template <class T>
    T* FindTargetPageControl(QObject* AControl) {
        return qobject_cast<T*>(TBaseEvents::FindTargetPageControl(AControl));
    }

    // A status indicator the engine sizes, with the panel it stands in.
    struct TIndicator {
        const char* Panel;
        const char* Indicator;
    };
    // Centres each of Indicators in its panel; with AControl, only those whose panel it is (it runs
    // for every resized control).
    void ResizeStatusIndicators(QWidget* AControl, const std::vector<TIndicator>& Indicators);

    using TEngineHandler = void (TBaseEngineOrvex::*)(const TVariableChange& Change);
    // A handler of this engine as a binder event.
    TVariableChangeEvent Handler(TEngineHandler Method);

protected:
    // --- the binding vocabulary (see the header comment)
    TBindingInfo* BindValueMenu(TVariable* V, TAdvGlowButton* C, const std::vector<double>& Values,
                                const QString& WholeFormat, const QString& FractionFormat,
                                bool DisabledItem = false, const QString& DisabledText = QString(),
                                double Factor = 1, double GroupBy = 0, const QString& Prefix = QString());
    TBindingInfo* BindIndexMenu(TVariable* V, TAdvGlowButton* C, const QStringList& Texts, bool OneBased,
                                bool DisabledItem = false);
    // Click: the handler a click runs instead of writing the item's code (Tag = the code).
    TBindingInfo* BindChoiceMenu(TVariable* V, TCustomParam<std::uint8_t>* Param, TAdvGlowButton* C,
                                 const TVariableChangeEvent& Click = {});
    TBindingInfo* BindCheck(TVariable* V, QCheckBox* C);
    TBindingInfo* BindTrack(TVariable* V, QSlider* C);
    TBindingInfo* BindText(TVariable* V, QObject* C, const QString& Property = QStringLiteral("Caption"));
    TBindingInfo* BindHint(TVariable* V, QObject* C);
    TBindingInfo* BindDescHint(TVariable* V, QObject* C);
    TBindingInfo* BindVisible(TVariable* V, QObject* C);
    TBindingInfo* BindHandler(TVariable* V, QObject* C, const TVariableChangeEvent& Handler);
    TBindingInfo* BindEdit(TVariable* V, QLineEdit* C, const TVariableChangeEvent& RangeCheck);
    // The engine control's handler for an event ("OnClick" unless given), recorded at
    // registration like a handler assigned in a form.
    static void SetClick(QObject* Control, const std::function<void(QObject* Sender)>& Handler,
                         const char* EventName = "OnClick");
    // The same for an up/down control's click (which arrow).
    static void SetUDClick(QObject* Control, const TUDClickEvent& Handler);
    // The named engine control (a design-time copy); EProgrammingError when the layout lacks it.
    template <class T>
    T* Ctl(const char* Name) const {
        T* control = findChild<T*>(QLatin1String(Name));
        if (!control) {
            MissingControl(Name);
        }
        return control;
    }

private:
    [[noreturn]] void MissingControl(const char* Name) const;
};
