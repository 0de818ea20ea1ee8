// The controller's languages, form part: the language actions and button, what a change of
// language retranslates in the window, and the captions composed at run time. Main thread only.

#include "App.ApplicationTypes.h"
#include "App.Custom.h"
#include "App.ExtraHints.h"
#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.Translate.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QApplication>
#include <QScopeGuard>
#include <QWidget>

namespace {

// Pairs a language action with the short code that LanguageChange receives and that is compared
// with Common->LanguageShortCode.
struct TLanguageAction {
    const char* Action;
    const char* Code;
};

// In the order of TLangCodes; "cz", "gr" and "ua" are the program's own codes, not ISO's.
constexpr TLanguageAction KLanguages[] = {
    {"ActLanguageEnglish", "en"},   {"ActLanguagePolish", "pl"},     {"ActLanguageGerman", "de"},
    {"ActLanguageRussian", "ru"},   {"ActLanguageLithuanian", "lt"}, {"ActLanguageItalian", "it"},
    {"ActLanguageCzech", "cz"},     {"ActLanguageGreek", "gr"},      {"ActLanguageHungarian", "hu"},
    {"ActLanguageSpanish", "es"},   {"ActLanguageThai", "th"},       {"ActLanguageBulgarian", "bg"},
    {"ActLanguageFrench", "fr"},    {"ActLanguageRomanian", "ro"},   {"ActLanguageTurkish", "tr"},
    {"ActLanguageUkrainian", "ua"},
};
// Guards the indexing in LanguageActionName and LanguageCode. A TLangCodes value added without a
// row fails to compile, but the order of the rows is not checked.
static_assert(std::size(KLanguages) == static_cast<std::size_t>(EnumCount<TLangCodes>()));

// Pairs an action with the application type whose name becomes its caption.
struct TTypedAction {
    const char* Action;
    TApplicationType Type;
};

// Includes the diesel action, so its caption is retranslated like the others.
constexpr TTypedAction KViewModeActions[] = {
    {"ActViewModeDirect", AT_DI_M48_std},
    {"ActViewModeVorda", AT_MPI_M48_std},
    {"ActViewModeTovel4cyl", AT_MPI_S24_std},
    {"ActViewModeBrantEco", AT_MPI_M32_eco},
    {"ActViewModeBrantBasic", AT_MPI_M32M32_basic},
    {"ActViewModeBrantObd", AT_MPI_M32M32_obd},
    {"ActViewModeBrantExpert", AT_MPI_M32M32_expert},
    {"ActViewModeDiesel", AT_DIESEL_M48_std},
};

constexpr TTypedAction KSchemaActions[] = {
    {"ActSchemasDirect", AT_DI_M48_std},      {"ActSchemasVorda", AT_MPI_M48_std},
    {"ActSchemasTovel", AT_MPI_S24_std},      {"ActSchemasBrantEco", AT_MPI_M32_eco},
    {"ActSchemasBrant", AT_MPI_M32M32_basic}, {"ActSchemasDiesel", AT_DIESEL_M48_std},
};

// Name of the dynamic property that keeps the select button's own image index.
const char* const KLanguageSelectTag = "Tag";

}  // namespace

const char* TOrvexControllerVcl::LanguageActionName(TLangCodes Code) {
    // Indexes by the enum value; each row must sit at its TLangCodes position, or the wrong action
    // is returned.
    return KLanguages[static_cast<std::size_t>(Code)].Action;
}

QString TOrvexControllerVcl::LanguageCode(TLangCodes Code) {
    return QLatin1String(KLanguages[static_cast<std::size_t>(Code)].Code);
}

void TOrvexControllerVcl::InstallLanguageHandlers() {
    // Each handler holds its code by value and calls LanguageChange with true.
    for (const TLanguageAction& language : KLanguages) {
        const QString code = QLatin1String(language.Code);
        InstallActionHandler(language.Action, [this, code](QObject*) { LanguageChange(code, true); });
    }
    InstallActionHandler("ActLanguageSelect", [this](QObject*) { ActLanguageSelectExecute(); });
}

void TOrvexControllerVcl::CheckLanguageActions(const QString& Code) {
    // Each action's own mark, group or not: an action outside group 99 (Ukrainian) would leave
    // the group's mark where it was.
    for (const TLanguageAction& language : KLanguages) {
        if (TAction* action = Action(language.Action)) {
            action->SetChecked(Code == QLatin1String(language.Code));
        }
    }
}

// Gives the select button the picture of the current language, or its own picture back when the
// code matches no language in the table.
void TOrvexControllerVcl::ActLanguageSelectExecute() {
    TAction* select = Action("ActLanguageSelect");
    if (!select || !Common) {
        return;
    }
    // The Tag keeps the button's own picture, taken on the first call.
    if (select->property(KLanguageSelectTag).toInt() == 0) {
        select->setProperty(KLanguageSelectTag, select->ImageIndex());
    }
    const QString current = Common->LanguageShortCode();
    for (const TLanguageAction& language : KLanguages) {
        if (current == QLatin1String(language.Code)) {
            if (TAction* action = Action(language.Action)) {
                select->SetImageIndex(action->ImageIndex());
            }
            // Returns on the first match even when that action is missing, leaving the button's
            // picture unchanged.
            return;
        }
    }
    select->SetImageIndex(select->property(KLanguageSelectTag).toInt());
}

void TOrvexControllerVcl::TranslateUI() {
    // Without Common, an empty code is passed, which unchecks every language action.
    CheckLanguageActions(Common ? Common->LanguageShortCode() : QString());
    FLogic->TranslateVariables();
    if (ExtraHints && FMainForm) {
        ExtraHints->CreateHTMLHint(FMainForm);
    }
    FLogic->UpdateBindingsForExtraHints(FConfig && FConfig->Settings()->ShowExtraHints());
    if (ViewSwitcher) {
        // FCanUpdateCustomCombos is set only while the views retranslate; the guard clears it
        // afterwards, even on an exception.
        if (Custom) {
            Custom->FCanUpdateCustomCombos = true;
        }
        auto clear = qScopeGuard([] {
            if (Custom) {
                Custom->FCanUpdateCustomCombos = false;
            }
        });
        ViewSwitcher->AllViewsRetranslateUI();
    }
    TranslateActions();
    if (FConfig) {
        // Only the ShowHide section is reloaded after the captions are set.
        FConfig->LoadIniFile({QStringLiteral("ShowHide")});
    }
    GasEcuPortExecute();
}

void TOrvexControllerVcl::TranslateActions() {
    if (TModuleTarvo* tarvo = ModuleTarvo()) {
        const TMapCorrsArray& maps = tarvo->UIState()->FMapCorrs;
        // Example: index 0 looks up "ActReadCorrsMap1FromFile", and its caption becomes the map's
        // full description followed by "...". A missing action or an empty map slot is skipped.
        for (std::size_t n = 0; n < maps.size(); ++n) {
            TAction* action =
                Action(QStringLiteral("ActReadCorrsMap%1FromFile").arg(n + 1).toLatin1().constData());
            if (action && maps[n]) {
                action->SetCaption(maps[n]->FormatMapCorrsName(cfoFullDesc) + QStringLiteral("..."));
            }
        }
    }
    for (const TTypedAction& mode : KViewModeActions) {
        if (TAction* action = Action(mode.Action)) {
            action->SetCaption(ViewModeShortName(mode.Type));
        }
    }
    const QString controller = ::Translate("gas controller");
    for (const TTypedAction& schema : KSchemaActions) {
        if (TAction* action = Action(schema.Action)) {
            bool valid = false;
            // Example caption: the designator of AT_DI_M48_std, then " - ", then the translated
            // "gas controller".
            action->SetCaption(ViewModeAppDesignator(schema.Type, valid) + QStringLiteral(" - ") +
                               controller);
        }
    }
    if (TAction* action = Action("ActSchemasFeskOrvexFamily")) {
        action->SetCaption(::Translate("Important informations"));
    }
}

void TOrvexControllerVcl::BeginLanguageChange() {
    // Paired with EndLanguageChange, which pops this override cursor; every Begin needs exactly
    // one End.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Another holder of the lock keeps it; the change then goes ahead without it.
    FLanguageLockedUpdates = FMainForm && FMainForm->updatesEnabled();
    if (FLanguageLockedUpdates) {
        FMainForm->setUpdatesEnabled(false);
    }
}

void TOrvexControllerVcl::EndLanguageChange() {
    if (FLanguageLockedUpdates && FMainForm) {
        FMainForm->setUpdatesEnabled(true);
    }
    // Cleared so the next BeginLanguageChange decides again whether it holds the repaint lock.
    FLanguageLockedUpdates = false;
    QApplication::restoreOverrideCursor();
}
