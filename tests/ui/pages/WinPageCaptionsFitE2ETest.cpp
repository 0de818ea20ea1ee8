// labels: e2e
// The whole program (OFF-LINE, debug mode) shows a set of pages by their actions at the designed
// client size 1016 x 529 and maximised on a 1600 x 1000 screen (1600 x 981), then in Russian at the
// designed size. On each, the captions and values named fit their controls by the font's metrics
// (width and height), no ancestor up to the page cuts them, and the pairs named do not overlap.
// Values are put in as the widest the control must show (English texts: in Russian only the
// controls' own captions are measured).

#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A control: its object name, or "=" and its caption for one the design leaves unnamed; "A/B"
// looks for B below A.
struct TFit {
    const char* Control;
    const char* Value;  // put in first; nullptr: the control's own caption
};
struct TApart {
    const char* A;
    const char* B;
};
struct TPageCase {
    const char* Action;
    const char* Page;
    std::vector<TFit> Fits;
    std::vector<TApart> Aparts;
    void (*Prepare)() = nullptr;  // run once the page shows
};

QString TextOf(const QWidget* W) {
    if (auto* label = qobject_cast<const QLabel*>(W)) {
        return label->text();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(W)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(W)) {
        return edit->text();
    }
    return {};
}

QWidget* Find(QWidget* Root, const QString& Path) {
    QWidget* at = Root;
    for (const QString& step : Path.split(QLatin1Char('/'))) {
        QWidget* found = nullptr;
        for (QWidget* w : at->findChildren<QWidget*>()) {
            // A caption in the language shown.
            const bool match = step.startsWith(QLatin1Char('='))
                                   ? TextOf(w) == ::Translate(step.mid(1)) && w->isVisibleTo(Root)
                                   : w->objectName() == step;
            if (match) {
                found = w;
                break;
            }
        }
        if (!found) {
            return nullptr;
        }
        at = found;
    }
    return at;
}

void SetText(QWidget* W, const QString& Text) {
    if (auto* label = qobject_cast<QLabel*>(W)) {
        label->setText(Text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(W)) {
        button->setText(Text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(W)) {
        edit->setText(Text);
    }
}

// Why Text does not fit W, or empty.
QString FitFault(QWidget* W, const QString& Text, QWidget* Page) {
    const QFontMetrics metrics(W->font());
    QString plain = Text;
    plain.remove(QLatin1Char('&'));
    const int need = metrics.horizontalAdvance(plain);
    int room = W->width();
    int height = W->height();
    if (auto* label = qobject_cast<QLabel*>(W); label && label->wordWrap()) {
        // Wrapped: every line within the height.
        room = need;
        height = label->height() - (label->heightForWidth(label->width()) - metrics.height());
    } else if (label) {
        room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        height = label->contentsRect().height();
    } else if (auto* edit = qobject_cast<QLineEdit*>(W)) {
        // The frame and the edit's own margin of 2 pixels each side.
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        const QMargins margins = edit->textMargins();
        room = edit->width() - 2 * frame - 4 - margins.left() - margins.right();
        height = edit->height() - 2 * frame;
    } else if (qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W)) {
        room = W->width() - (W->sizeHint().width() - need);
    } else if (qobject_cast<QPushButton*>(W) || qobject_cast<QToolButton*>(W)) {
        // Inside the button's frame.
        room = W->width() - 8;
        height = W->height() - 4;
    } else {
        room = W->width() - 4;
    }
    QString fault;
    if (need > room) {
        fault += QStringLiteral(" \"%1\" needs %2 px, has %3;").arg(Text).arg(need).arg(room);
    }
    if (metrics.height() > height) {
        fault += QStringLiteral(" \"%1\" is %2 px high, has %3;").arg(Text).arg(metrics.height()).arg(height);
    }
    // No ancestor up to the page cuts it.
    for (QWidget* parent = W->parentWidget(); parent && parent != Page->parentWidget();
         parent = parent->parentWidget()) {
        const QRect inParent(W->mapTo(parent, QPoint(0, 0)), W->size());
        if (!parent->rect().contains(inParent)) {
            fault += QStringLiteral(" cut by %1 (%2 in %3 x %4);")
                         .arg(parent->objectName())
                         .arg(QStringLiteral("%1,%2 %3x%4")
                                  .arg(inParent.x())
                                  .arg(inParent.y())
                                  .arg(inParent.width())
                                  .arg(inParent.height()))
                         .arg(parent->width())
                         .arg(parent->height());
            break;
        }
    }
    return fault;
}

TUIStateTarvo* Tarvo() {
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    return tarvo ? tarvo->UIState() : nullptr;
}

void Publish(const std::function<void()>& Change) {
    {
        TVariable::TSectionLock lock;
        Change();
    }
    Binder->ProcessBindingEvents(QString());
}

// The widest device correction: a negative multiplier with a positive offset of two decimals.
void WidestInjectorCorrection() {
    if (TUIStateTarvo* s = Tarvo()) {
        Publish([s] {
            s->FConfigInjectorCorrectionMult[0]->SetDoubleValue(-52.0);
            s->FConfigInjectorCorrectionOffset[0]->SetDoubleValue(0.09);
        });
    }
}

// The tables hidden and shown again by the adaptation type, at the size the window has now.
void ToggleOsaTables() {
    TModuleOBD* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    if (!obd) {
        return;
    }
    TVariable* type = obd->UIState()->FOBDAdaptType;
    const int was = type->IntValue() == 3 || type->IntValue() == 4 ? 0 : type->IntValue();
    Publish([type] { type->SetIntValue(3); });
    Publish([type, was] { type->SetIntValue(was); });
}

// The OSA type that controls STFT, with its adaptation multiplier and delay.
void OsaStftControl() {
    if (auto* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr) {
        TVariable* type = obd->UIState()->FOBDAdaptType;
        Publish([type] { type->SetIntValue(3); });
    }
}

// Output 2 on a manual EOC, whose calculator offers "Determine".
void ManualEocOnOutput2() {
    if (auto* emul = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr) {
        Publish([emul] {
            emul->SelectEmulation2(EMU_Out2_EOC);
            emul->SelectEocType(EOC_MANUAL);
        });
    }
}

const std::vector<TPageCase>& Cases() {
    static const std::vector<TPageCase> cases = {
        {"ActConfigDriverPanel",
         "PageConfigDriverPanel",
         {{"=Color schema:", nullptr}, {"=Malfunction colors:", nullptr}, {"=Volume", nullptr}},
         {{"=Color schema:", "Ulvo7RgbGwBColorSchema"},
          {"=Malfunction colors:", "Ulvo7RgbGwBMalfunctionColor"},
          {"=Volume", "TrBBuzzerPwm"}}},
        {"ActDiagnosticOtherTests",
         "PageDiagnosticOtherTests",
         {{"=Temperature PCB:", nullptr}, {"=Temperature 1:", nullptr}, {"PnlTempPcb/=[C.deg]", nullptr}},
         {{"=Temperature PCB:", "LblMaxPcbTempVal"}, {"PnlTempPcb/=[C.deg]", "LblMaxPcbTempVal"}}},
        {"ActOsaAdaptation",
         "PageOsaAdaptation",
         {{"LblOBDAdaptType", nullptr},
          {"=Min. RPM", nullptr},
          {"=Min. Tred", nullptr},
          {"=Min. Teng", nullptr}},
         {{"LblOBDAdaptType", "=Min. RPM"},
          {"=Min. RPM", "=Min. Tred"},
          {"=Min. Teng", "GwBOBDAdaptMinTeng"},
          {"APnlOBDAdaptB1", "LblOsaRpm"},
          {"APnlOBDAdaptB1", "GwBOBDAdaptType"}},
         ToggleOsaTables},
        {"ActOsaAdaptation",
         "PageOsaAdaptation",
         {{"PnlOBDStftControlAdaptRatio/=Adaptation multiplier", nullptr},
          {"PnlAdaptStftFilter/=Adaptation delay", nullptr}},
         {},
         OsaStftControl},
        {"ActDIOscilloscope",
         "PageDIOscilloscope",
         {{"GwbTriggerChannel", "Signal detection: use wire"},
          {"BtnSaveData", nullptr},
          {"BtnLoadFromFile", nullptr}},
         {{"PnlValues", "PnlChart"}}},
        {"ActConfigSwitching",
         "PageConfigSwitching",
         {{"LblConfSwitchingTemp", nullptr},
          {"LblConfSwitchingRpm", nullptr},
          {"LblConfValveOpenTime", nullptr}},
         {}},
        {"ActDebugTarvo", "PageDebug", {{"EdtDebug16bVal1_1", "65535"}, {"EdtDebug16bVal1_8", "65535"}}, {}},
        {"ActDiagnosticInjectorsTest",
         "PageDiagnosticInjsTest",
         {{"LblConfGasInjCorr1", nullptr}, {"LblBank2Correction", "-52.0 +0.09"}},
         {},
         WidestInjectorCorrection},
        {"ActOBDLiveData", "PageObdLiveData", {{"LblOBDIntakeAirTemp", nullptr}}, {}},
        {"ActDIAngle",
         "PageDIAngle",
         {{"SpBAngleOffsetSimple", nullptr}, {"SpBAngleOffsetMap", nullptr}},
         {{"SpBAngleOffsetMap", "PnlAngleGasDelayRefDisp"},
          {"PnlAngleGasDelayRefDisp", "PnlMapCorrsOptions"}}},
        {"ActEmulFuncInOut2",
         "PageEmulFuncInOut2",
         {{"AdvGwBEocCalcDetermineIdlePoint", nullptr}, {"AdvGwBEocCalcApply", nullptr}},
         {},
         ManualEocOnOutput2},
        {"ActRecorder",
         "PageRecorder",
         {{"SpBValueDesc_Rec1", nullptr},
          {"SpBValueDesc_Rec2", nullptr},
          {"PnlRecTimeSpanValue", "00:00:20.000"}},
         {}},
    };
    return cases;
}

// Shows a page by its action, as the menu would; OFF-LINE some actions wait for the hardware.
TBaseView* ShowPage(const TPageCase& Case) {
    TAction* action = OrvexControllerVcl->Action(Case.Action);
    if (!action) {
        return nullptr;
    }
    action->setVisible(true);
    action->setEnabled(true);
    action->trigger();
    const QString page = QLatin1String(Case.Page);
    if (!ViewSwitcher->HasActiveView(page)) {
        ViewSwitcher->ChangeView(page, action, true);
    }
    TBaseView* view = nullptr;
    WaitFor([&] { return (view = ViewSwitcher->FindActiveView(page)) && view->PnlView()->isVisible(); }, 10s);
    return view;
}

QStringList CheckPage(const TPageCase& Case, const QString& Size, bool OwnCaptionsOnly) {
    QStringList faults;
    TBaseView* view = ShowPage(Case);
    if (!view) {
        return {QStringLiteral("%1 %2: not shown").arg(Size, QLatin1String(Case.Page))};
    }
    if (Case.Prepare) {
        Case.Prepare();
    }
    QWidget* page = view->PnlView();
    const auto fault = [&](const QString& What) {
        faults << QStringLiteral("%1 %2: %3").arg(Size, QLatin1String(Case.Page), What);
    };
    for (const TFit& fit : Case.Fits) {
        if (OwnCaptionsOnly && fit.Value) {
            continue;
        }
        QWidget* w = Find(page, QLatin1String(fit.Control));
        if (!w || !w->isVisibleTo(page)) {
            fault(QStringLiteral("%1 not shown").arg(QLatin1String(fit.Control)));
            continue;
        }
        // The text goes back afterwards: the next rescaling finds the page as the program left it.
        const QString own = TextOf(w);
        if (fit.Value) {
            SetText(w, QLatin1String(fit.Value));
        }
        const QString why = FitFault(w, fit.Value ? QLatin1String(fit.Value) : own, page);
        SetText(w, own);
        if (!why.isEmpty()) {
            fault(QLatin1String(fit.Control) + why);
        }
    }
    for (const TApart& apart : Case.Aparts) {
        QWidget* a = Find(page, QLatin1String(apart.A));
        QWidget* b = Find(page, QLatin1String(apart.B));
        if (!a || !b) {
            fault(QStringLiteral("%1 or %2 missing").arg(QLatin1String(apart.A), QLatin1String(apart.B)));
            continue;
        }
        const QRect ra(a->mapTo(page, QPoint(0, 0)), a->size());
        const QRect rb(b->mapTo(page, QPoint(0, 0)), b->size());
        if (ra.intersects(rb)) {
            fault(QStringLiteral("%1 overlaps %2").arg(QLatin1String(apart.A), QLatin1String(apart.B)));
        }
    }
    return faults;
}

// Gives the window a client size and waits until the rescaling after it has run.
bool Resize(TFormMainOrvex* Form, QSize Size) {
    Form->resize(Size);
    TResizeHelper* helper = Form->MainResizeHelper();
    TRWNotebook* notebook = Form->MainNotebook();
    const auto rescaled = [&] {
        const TResizeInfo* info = helper->GetControlInfo(notebook);
        return info && !helper->Resizing() && Form->size() == Size &&
               std::abs(helper->FWidthScale - double(notebook->width()) / info->FWidth) < 1e-9 &&
               std::abs(helper->FHeightScale - double(notebook->height()) / info->FHeight) < 1e-9;
    };
    return WaitFor(rescaled, 10s);
}

// The RGB model, whose page shows the colour schema and the malfunction colours.
void ChooseRgbDriverPanel() {
    if (TUIStateTarvo* s = Tarvo()) {
        Publish([s] { s->FDriverPanelType->SetIntValue(4); });
    }
}

TEST(PageCaptionsFitE2E, NamedCaptionsAndValuesFitAtTheDesignedSizeAndMaximised) {
    TOrvexApplication& app = TestApplication("WinPageCaptionsFitE2ETest", {"--debug"});
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QStringList faults;
    QTimer answer;
    AnswerModalDialogs(answer);
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        ChooseRgbDriverPanel();
        for (const QSize size : {QSize(1016, 529), QSize(1600, 981)}) {
            const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            if (!Resize(form, size)) {
                faults << name + QStringLiteral(": no rescaling");
                continue;
            }
            for (const TPageCase& c : Cases()) {
                faults << CheckPage(c, name, false);
            }
        }
        // The Russian texts are longer: the same pages in Russian at the designed size.
        Common->GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_LOCALE_DIR));
        OrvexControllerVcl->Action("ActLanguageRussian")->Execute();
        if (!Resize(form, QSize(1016, 529))) {
            faults << QStringLiteral("ru 1016x529: no rescaling");
            return;
        }
        for (const TPageCase& c : Cases()) {
            faults << CheckPage(c, QStringLiteral("ru 1016x529"), true);
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
