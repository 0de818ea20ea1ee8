#pragma once
// The main window's action list as data: every action with its category, name, caption, numeric
// short-cut, kind (plain, two-state, synchronised), linked action, group, states and hint, in the
// list's order. BuildActionCatalogue makes the actions under one list object and checks the data
// once: names unique, every linked action present, every handler given belongs to an action.
// An action whose handler is not given yet stays present and disabled (property
// "PendingHandler"), never an enabled action that does nothing. InitActions is the set-up at
// creation (debug and service actions by their flags, fixed short-cuts, the big-step caption).

#include "RActions.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

class TImageList;

enum TActionKind : std::uint8_t { akPlain, akTwoState, akSynchronised };
// The handler: the action's own ("<name>Execute"), the shared empty one of menu and group heads,
// none, or one a page installs.
enum TActionHandlerKind : std::uint8_t { ahkOwn, ahkNoOp, ahkNone, ahkPage };
// Properties a synchronised action keeps as its own.
enum TActionOwnProperty : std::uint8_t { aoCaption = 1, aoHint = 2, aoImage = 4, aoChecked = 8 };

struct TActionDef {
    const char* Category;
    const char* Name;
    const char* Caption;
    bool CaptionAtRunTime;  // set by the retranslation of the actions
    int ShortCut;
    TActionKind Kind;
    const char* Link;
    std::uint8_t Own;
    int GroupIndex;
    bool AutoCheck;
    bool Checked;
    bool Disabled;
    bool Hidden;
    const char* Hint;  // nullptr: the caption
    const char* CaptionChecked;
    const char* CaptionUnchecked;
    const char* HintChecked;
    const char* HintUnchecked;
    TActionHandlerKind Handler;
};

inline constexpr int ActionCatalogueCount = 464;
inline constexpr int ActionCategoryCount = 39;
extern const std::array<TActionDef, ActionCatalogueCount> ActionCatalogue;

// The name of an action's handler; empty when it has none of the list's own.
QString ActionHandlerName(const TActionDef& Def);

using TActionHandlers = std::map<QString, TAction::TExecuteEvent>;
// The shared empty handler of the menu and group heads.
inline const char* const ActDummyExecute = "ActDummyExecute";

// The actions' pictures: an image index of ActionsLarge (Lib.Images) per action, and for a
// two-state action that shows its state, its checked picture. The action list gives no image
// indexes; these are this program's own. Actions not listed show no picture, a synchronised
// action not listed takes its link's, and a two-state action not listed is a toggle of the menus:
// a tick when checked, an empty box when not.
struct TActionImageDef {
    const char* Name;
    int ImageIndex;
    int ImageIndexChecked;  // -1: the same picture in both states
};
extern const std::vector<TActionImageDef> ActionImages;

// Makes every action of the catalogue as a child of ActionList, in order, with its image index.
// Raises EProgrammingError for a name listed twice, a missing linked action, a handler that belongs
// to no action or a picture given to no action.
QList<TAction*> BuildActionCatalogue(QObject* ActionList, const TActionHandlers& Handlers);

// Every action of the list shows its pictures from Images.
void SetActionImages(QObject* ActionList, TImageList* Images);

// The set-up at creation: the debug and service actions shown and enabled by their flags (the
// first and the fifth are not used), the fixed short-cuts of the fuel switch, the big-step caption.
void InitActions(QObject* ActionList, bool Flag1, bool General, bool DirectInjection, bool OBD, bool Flag5);
// Visible and Enabled both to Value.
void SetActionVisibleAndEnabled(QAction* Action, bool Value);
