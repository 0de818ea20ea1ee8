/*
 * Builds the developers' debug page for the main module and binds it to that module's UI state.
 * BuildForm lays out four bytes of eight bit boxes into FBits and four tables of eight edits into
 * FEdits. BindControls then ties each of those controls to the matching debug variable, so
 * BuildForm must run first. UpdateGUIToHardware shows the second half of each area only when the
 * controller reports extended debug variables. SetThreadOptions requests the emulation manual mode
 * while the page is active and releases it otherwise; the destructor releases it as well and
 * undoes the bindings.
 */
#include "Win.PageDebug.h"

#include "AdvGroupBox.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Every binding on this page is filed under this category.
const QString KCategory = QStringLiteral("PageDebug");
// The same message name and handler object must be passed to Subscribe and UnSubscribe, or the
// subscription stays behind.
const QString KMasterSlaveSyncCyclic = QStringLiteral("MASTER_SLAVE_SYNC_CYCLIC");
constexpr TColor KPageColor = RGBToColor(255, 255, 210);

// Creates a group box from a fixed name, caption and rectangle. The name is Latin-1 text taken as
// it stands.
QGroupBox* Group(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top, int Width,
                 int Height) {
    // Lets the page colour show, as the form's group boxes do.
    auto* group = new TAdvGroupBox(Parent);
    group->setTitle(QLatin1String(Caption));
    group->setObjectName(QLatin1String(Name));
    group->setGeometry(Left, Top, Width, Height);
    return group;
}

// Every label is 18 pixels high. Only its left, top and width vary.
QLabel* Label(QWidget* Parent, const QString& Caption, int Left, int Top, int Width) {
    auto* label = new QLabel(Caption, Parent);
    label->setGeometry(Left, Top, Width, 18);
    return label;
}

}  // namespace

// The panel is created in the initialiser list with PnlView() as its parent, so it exists before
// BuildForm writes into it.
TPageDebug::TPageDebug(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new TPageDebugPanel(PnlView())) {
    setObjectName(QStringLiteral("PageDebug"));
    setWindowTitle(QStringLiteral("PageDebug"));
    // The designed captions are developer labels: translation passes this page by.
    if (Common) {
        Common->GnuGetText().IgnoreClass(QStringLiteral("TPageDebug"));
        Common->GnuGetText().IgnoreClass(QStringLiteral("TPageDebugPanel"));
    }
    // The order matters: BindControls reads FBits and FEdits, which stay null (value-initialised)
    // until BuildForm fills them.
    BuildForm();
    SetAlign(FPnlPage, alClient);
    BindControls();
}

// FPnlPage is a QPointer, so the unbind is skipped if the panel has already been destroyed.
TPageDebug::~TPageDebug() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

void TPageDebug::BuildForm() {
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // Each call builds two rows, for bytes FirstByte and FirstByte + 1. For example, FirstByte 3
    // fills FBits[2] and FBits[3]. The box n = 8 sits at x = 126 + 7 * 26 = 308, and the trailing
    // "8" label at 126 + 8 * 26 = 334.
    const auto bitRows = [this](QGroupBox* Group, int FirstByte) {
        for (int row = 0; row < 2; ++row) {
            const int byte = FirstByte + row;
            const int top = 22 + row * 30;
            Label(Group, QStringLiteral("..Debug bits %1").arg(byte), 8, top, 100);
            Label(Group, QStringLiteral("1"), 112, top, 12);
            for (int n = 1; n <= 8; ++n) {
                auto* box = new QCheckBox(Group);
                box->setObjectName(QStringLiteral("ChBDebugBits%1_%2").arg(byte).arg(n));
                box->setGeometry(126 + (n - 1) * 26, top, 20, 20);
                FBits[static_cast<std::size_t>(byte - 1)][static_cast<std::size_t>(n - 1)] = box;
            }
            Label(Group, QStringLiteral("8"), 126 + 8 * 26, top, 12);
        }
    };
    GrBDebugBits_1_2 = Group(page, "GrBDebugBits_1_2", "..Debug bits", 8, 8, 380, 84);
    bitRows(GrBDebugBits_1_2, 1);
    GrBDebugBits_3_4 = Group(page, "GrBDebugBits_3_4", "..Debug bits", 396, 8, 380, 84);
    bitRows(GrBDebugBits_3_4, 3);

    // Eight edits in one row, or for five-digit values in two rows of four.
    const auto edits = [this](QGroupBox* Group, const char* Prefix, std::size_t Table) {
        // Tables 0 and 1 put eight 42-pixel edits in one row at x = 8 + (n - 1) * 46. Tables 2 and
        // 3 use two rows of four 88-pixel edits. For example, n = 5 lands at x = 8, y = 24 + 28 =
        // 52.
        const int perRow = Table < 2 ? 8 : 4;
        const int width = Table < 2 ? 42 : 88;
        for (int n = 1; n <= 8; ++n) {
            auto* edit = new QLineEdit(Group);
            edit->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(Prefix)).arg(n));
            edit->setAlignment(Qt::AlignRight);
            edit->setGeometry(8 + (n - 1) % perRow * (width + 4), 24 + (n - 1) / perRow * 28, width, 22);
            // FEdits holds its tables in this order: 8-bit 1, 8-bit 2, 16-bit 1, 16-bit 2.
            // BindControls and ValueEdit rely on this order.
            FEdits[Table][static_cast<std::size_t>(n - 1)] = edit;
        }
    };
    GrbDebu8bValues1 = Group(page, "GrbDebu8bValues1", "..Debug 8b values 1", 8, 100, 380, 56);
    edits(GrbDebu8bValues1, "EdtDebug8bVal1_", 0);
    GrbDebu8bValues2 = Group(page, "GrbDebu8bValues2", "..Debug 8b values 2", 396, 100, 380, 56);
    edits(GrbDebu8bValues2, "EdtDebug8bVal2_", 1);
    GrbDebu16bValues1 = Group(page, "GrbDebu16bValues1", "..Debug 16b values 1", 8, 164, 380, 84);
    edits(GrbDebu16bValues1, "EdtDebug16bVal1_", 2);
    GrbDebu16bValue2 = Group(page, "GrbDebu16bValue2", "..Debug 16b values 2", 396, 164, 380, 84);
    edits(GrbDebu16bValue2, "EdtDebug16bVal2_", 3);

    // Kept hidden and inert: its captions are translated like the original's, nothing more.
    GrBMasterSlaveCommon =
        Group(page, "GrBMasterSlaveCommon", "MASTER-SLAVE synchronization", 8, 256, 768, 120);
    // These two boxes are held in no field. RetranslateUI finds them again by their object names.
    auto* advanced = new QCheckBox(QStringLiteral("Advanced mode"), GrBMasterSlaveCommon);
    advanced->setObjectName(QStringLiteral("ChBAdvanced"));
    advanced->setGeometry(8, 22, 300, 20);
    auto* demo = new QCheckBox(QStringLiteral("Synchronization in off-line mode"), GrBMasterSlaveCommon);
    demo->setObjectName(QStringLiteral("ChBSyncDemo"));
    demo->setGeometry(8, 46, 300, 20);
    GrBMasterSlaveCommon->hide();
}

TModuleTarvo* TPageDebug::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Both indexes are 1-based. at() throws std::out_of_range for a group outside 1..4 or a box
// outside 1..8.
QCheckBox* TPageDebug::BitBox(int Group, int N) const {
    return FBits.at(static_cast<std::size_t>(Group - 1)).at(static_cast<std::size_t>(N - 1));
}

QLineEdit* TPageDebug::ValueEdit(int Bits, int Table, int N) const {
    // Bits 16 shifts the index by 2. Any other Bits value addresses the 8-bit tables. For example,
    // Bits 16 with Table 2 gives index 3.
    const std::size_t table = (Bits == 16 ? 2 : 0) + static_cast<std::size_t>(Table - 1);
    return FEdits.at(table).at(static_cast<std::size_t>(N - 1));
}

void TPageDebug::BindControls() {
    TModuleTarvo* tarvo = Module();
    // If the binder, the binding utilities or the module is missing, the controls simply stay
    // unbound.
    if (!Binder || !BindingUtils || !tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    // This binds 4 × 8 = 32 boxes, each to its own bit variable through the Checked property as a
    // boolean. Changes are picked up on OnClick.
    for (std::size_t g = 0; g < 4; ++g) {
        for (std::size_t n = 0; n < 8; ++n) {
            Binder->Bind(s->FDebug8bBitsViews[g][n], FBits[g][n], QStringLiteral("Checked"),
                         {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
        }
    }
    // The variable-to-edit direction always uses EdtVariableChanged. The edit-to-variable
    // direction uses the handler passed in, which is the 8-bit or the 16-bit one depending on the
    // table.
    const auto bindEdits = [&](std::size_t Table, auto& Variables, TBindingUtils::THandler ControlHandler) {
        for (std::size_t n = 0; n < 8; ++n) {
            Binder->BindReadWrite(
                Variables[n], FEdits[Table][n], BindingUtils->Handler(&TBindingUtils::EdtVariableChanged),
                BindingUtils->Handler(ControlHandler), QStringLiteral("OnChange"), KCategory);
        }
    };
    bindEdits(0, s->FDebug8bValuesTab1, &TBindingUtils::Edt8bitChanged);
    bindEdits(1, s->FDebug8bValuesTab2, &TBindingUtils::Edt8bitChanged);
    bindEdits(2, s->FDebug16bValuesTab1, &TBindingUtils::Edt16bitChanged);
    bindEdits(3, s->FDebug16bValuesTab2, &TBindingUtils::Edt16bitChanged);
    // OrvexManager is non-null here, because Module() returned a module only when the manager
    // exists. The whole panel follows the predefined-settings variable.
    if (auto* di = OrvexManager->FindModule<TModuleDI>()) {
        Binder->BindReadOnly(di->UIState()->FPredefinedSettings, FPnlPage.data(),
                             BindingUtils->Handler(&TBindingUtils::DisableOnPredefinedSettings), KCategory);
    }
}

void TPageDebug::InitDependencies() {
    if (MessageQueue) {
        MessageQueue->Subscribe(KMasterSlaveSyncCyclic, true,
                                TMessageHandler(this, &TPageDebug::MasterSlaveSyncCyclic));
    }
}

void TPageDebug::CleanDependencies() {
    if (MessageQueue) {
        MessageQueue->UnSubscribe(KMasterSlaveSyncCyclic,
                                  TMessageHandler(this, &TPageDebug::MasterSlaveSyncCyclic));
    }
}

// The panel takes the fixed light-yellow page colour, with no dependence on the style.
void TPageDebug::UpdateControlColors() {
    SetPanelColor(FPnlPage, KPageColor);
}

// Only the hidden group's captions are retranslated. A box that cannot be found by its object name
// is skipped.
void TPageDebug::RetranslateUI() {
    GrBMasterSlaveCommon->setTitle(::Translate("MASTER-SLAVE synchronization"));
    if (auto* demo = GrBMasterSlaveCommon->findChild<QCheckBox*>(QStringLiteral("ChBSyncDemo"))) {
        demo->setText(::Translate("Synchronization in off-line mode"));
    }
    if (auto* advanced = GrBMasterSlaveCommon->findChild<QCheckBox*>(QStringLiteral("ChBAdvanced"))) {
        advanced->setText(::Translate("Advanced mode"));
    }
}

// Requests are made per view. The destructor releases them again in case the page is destroyed
// while active.
void TPageDebug::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optEmulManualMode);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

void TPageDebug::UpdateGUIToHardware() {
    // With no controller, the extended groups stay hidden. These are the groups for bits 3–4, the
    // second 8-bit table and the second 16-bit table.
    const bool extended = OrvexController && OrvexController->UIFlags()[uiDebugVarsEx];
    for (QWidget* group : {static_cast<QWidget*>(GrBDebugBits_3_4), static_cast<QWidget*>(GrbDebu8bValues2),
                           static_cast<QWidget*>(GrbDebu16bValue2)}) {
        group->setVisible(extended);
    }
}
