// labels: e2e
// Every page in the edition's colours, as a technician sees it: the whole program OFF-LINE (in
// debug mode, so that its pages are offered too) shows each page of the view switcher in turn, and
// the picture of the main window is read where each panel shows itself, its own background or that
// of a plain container on it (never a control's own painting). The colour covering most of it must
// be the edition's: the window grey on every page's PnlPage, its coloured panels and every tab page
// (light yellow on the pages set apart), and on the data grids' cells the data-grid grey or, where
// the page gives its grid the window colour, that. A group box that does not fill itself shows the
// colour of the panel it stands on, and the page's view (white) shows nowhere beside its panels.

#include "AdvGroupBox.h"
#include "AdvSmoothTabPager.h"
#include "AdvStringGrid.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.SplitView.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "TestApplication.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QTabWidget>
#include <QTimer>
#include <map>

namespace {

const QColor KWindow(215, 215, 215);       // the edition's window colour
const QColor KDataGrid(232, 232, 232);     // its data-grid colour
const QColor KLightYellow(255, 255, 210);  // the pages set apart from the others
const QColor KLitFrame(0, 128, 0);         // the driver panel's dimming mode in use

// The pages whose PnlPage is not in the window colour.
const std::map<QString, QColor> KPageOwnColour = {
    {QStringLiteral("PageConfigExtended"), KLightYellow},
    {QStringLiteral("PageConfigInjectors"), KLightYellow},
    {QStringLiteral("PageDIExtended"), KLightYellow},
    {QStringLiteral("PageDebug"), KLightYellow},
};

enum TPart {
    ptPanel,  // every shown panel of that name
    ptTabs,   // every tab page a technician can open in that tab control
    ptGrid,   // the cells (fixed ones aside) and the room below them
};

struct TExpected {
    const char* Page;
    TPart Part;
    const char* Name;
    QColor Colour;
};

// What each page colours besides its PnlPage.
const TExpected KExpected[] = {
    {"PageRecorder", ptPanel, "PnlRecValues", KWindow},
    {"PageDiagnosticErrors", ptPanel, "PnlDiagnosticCodesBack", KWindow},
    {"PageDiagnosticErrors", ptPanel, "PnlFreezeFrameBack", KWindow},
    {"PageDiagnosticErrors", ptGrid, "StGDiagnosticCodes", KWindow},
    {"PageWorkshop", ptTabs, "AdvSmTbPgWorkshop", KWindow},
    {"PageConfigDriverPanel", ptPanel, "PnlBrightScale", KWindow},
    {"PageConfigDriverPanel", ptPanel, "PnlDarkScale", KWindow},
    // Coloured before the page first shows (no light measured: the bright mode), and kept.
    {"PageConfigDriverPanel", ptPanel, "PnlBrightScaleMode", KLitFrame},
    {"PageConfigDriverPanel", ptPanel, "PnlDarkScaleMode", KWindow},
    {"PageAutoSetup", ptTabs, "AdvSmPgAutoSetup", KWindow},
    {"PageMap", ptPanel, "PnlControls", KWindow},
    {"PageCorrsMap", ptPanel, "PnlMap1", KWindow},
    {"PageCorrsMap", ptGrid, "AdvStGValues", KDataGrid},
    {"PageLinearCorrs", ptTabs, "AdvPgCLinearCorrs", KWindow},
    // The recorder chart below the split page.
    {"PageLinearCorrs", ptPanel, "PnlControl", KWindow},
    {"PageLinearCorrs", ptGrid, "AGdRecValues", KWindow},
    {"PageMosaAdaptation", ptGrid, "AStGMOSAAdaptTable", KDataGrid},
    {"PageObdAutoClear", ptTabs, "AdvSmTbPgAutoClear", KWindow},
    {"PageObdAutoClear", ptTabs, "AdvSmTbPgAutoClearRight", KWindow},
    {"PageOsaAdaptation", ptGrid, "AStGOBDAdaptB1", KDataGrid},
};

void Settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The control drawn on top at Pos of Parent (its coordinates), as painting stacks them.
QWidget* TopmostAt(QWidget* Parent, const QPoint& Pos) {
    const QObjectList& children = Parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (child && !child->isWindow() && !child->isHidden() && child->geometry().contains(Pos)) {
            return TopmostAt(child, Pos - child->pos());
        }
    }
    return Parent;
}

// A container that paints nothing of its own: the panel under it shows through.
bool SeeThrough(const QWidget* Widget) {
    static const QStringList plain = {QStringLiteral("QWidget"), QStringLiteral("QFrame"),
                                      QStringLiteral("TRWNotebook"), QStringLiteral("TRWPage"),
                                      QStringLiteral("QStackedWidget")};
    return !Widget->autoFillBackground() && plain.contains(QLatin1String(Widget->metaObject()->className()));
}

struct TSeen {
    QColor Colour;  // the colour of most of the points
    int Share = 0;  // its per cent
    int Points = 0;
};

// The colours of Shot (Form's picture) on the points of Widget where Own says it shows.
template <class TOwn>
TSeen Seen(const QImage& Shot, QWidget* Form, QWidget* Widget, TOwn Own) {
    std::map<QRgb, int> counts;
    int total = 0;
    for (int y = 1; y < Widget->height() - 1; y += 3) {
        for (int x = 1; x < Widget->width() - 1; x += 3) {
            const QPoint at = Widget->mapTo(Form, QPoint(x, y));
            if (Form->rect().contains(at) && Own(TopmostAt(Form, at), QPoint(x, y))) {
                ++counts[Shot.pixel(at) | 0xFF000000u];
                ++total;
            }
        }
    }
    TSeen seen;
    seen.Points = total;
    for (const auto& [rgb, n] : counts) {
        if (n > seen.Share) {
            seen.Share = n;
            seen.Colour = QColor(rgb);
        }
    }
    seen.Share = total ? seen.Share * 100 / total : 0;
    return seen;
}

// The nearest of W's ancestors that paints a background of its own (none: a plain container).
QWidget* PanelBehind(QWidget* W) {
    QWidget* panel = W->parentWidget();
    while (panel && SeeThrough(panel)) {
        panel = panel->parentWidget();
    }
    return panel;
}

// A panel where it shows itself or through plain containers of its own.
TSeen SeenPanel(QWidget* Form, QWidget* Panel) {
    return Seen(Form->grab().toImage(), Form, Panel, [Panel](QWidget* Top, QPoint) {
        for (QWidget* w = Top; w; w = w->parentWidget()) {
            if (w == Panel) {
                return true;
            }
            if (!SeeThrough(w)) {
                return false;
            }
        }
        return false;
    });
}

// A grid's cells and the room below them, its fixed cells aside.
TSeen SeenCells(QWidget* Form, QAbstractItemView* Grid) {
    auto* advanced = qobject_cast<TAdvStringGrid*>(Grid);
    QWidget* viewport = Grid->viewport();
    return Seen(Form->grab().toImage(), Form, viewport, [&](QWidget* Top, QPoint At) {
        const QModelIndex cell = Grid->indexAt(At);
        return Top == viewport &&
               !(advanced && cell.isValid() && advanced->IsFixedCell(cell.column(), cell.row()));
    });
}

class TColourRun {
public:
    QWidget* Form = nullptr;
    QStringList Failures;

    // Covered: a panel its own panels cover all over shows nothing of itself.
    void Check(const QString& Where, const TSeen& Seen, const QColor& Expected, bool Covered = false) {
        if (Seen.Points == 0 && Covered) {
            return;
        }
        if (Seen.Points == 0) {
            Failures << Where + QStringLiteral(": shows nowhere");
        } else if (Seen.Colour != Expected) {
            Failures << QStringLiteral("%1: %2 over %3% of it, not %4")
                            .arg(Where, Seen.Colour.name())
                            .arg(Seen.Share)
                            .arg(Expected.name());
        }
    }

    // Every tab page of the tab control Name a technician can open, each in turn.
    void CheckTabs(QWidget* Contents, const QString& Where, const char* Name, const QColor& Expected) {
        if (auto* pager = Contents->findChild<TAdvSmoothTabPager*>(QLatin1String(Name))) {
            const int shown = pager->ActivePageIndex();
            for (int i = 0; i < pager->PageCount(); ++i) {
                if (pager->Tab(i).TabVisible) {
                    pager->SetActivePageIndex(i);
                    Settle();
                    Check(Where + QLatin1Char(' ') + pager->Tab(i).Caption,
                          SeenPanel(Form, pager->Tab(i).Page), Expected, true);
                }
            }
            pager->SetActivePageIndex(shown);
        } else if (auto* tabs = Contents->findChild<QTabWidget*>(QLatin1String(Name))) {
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->isTabVisible(i)) {
                    tabs->setCurrentIndex(i);
                    Settle();
                    Check(Where + QLatin1Char(' ') + tabs->tabText(i), SeenPanel(Form, tabs->widget(i)),
                          Expected, true);
                }
            }
            tabs->setCurrentIndex(shown);
        } else {
            Failures << Where + QStringLiteral(": no such tab control");
        }
        Settle();
    }

    // A group box that does not fill itself lets the panel behind it show, as every other plain
    // container on a page does.
    void CheckGroupBoxes(const QString& Page, QWidget* Top) {
        for (QGroupBox* box : Top->findChildren<QGroupBox*>()) {
            auto* own = qobject_cast<TAdvGroupBox*>(box);
            QWidget* behind = PanelBehind(box);
            if (!box->isVisible() || box->autoFillBackground() || (own && !own->Transparent()) || !behind) {
                continue;
            }
            const TSeen panel = SeenPanel(Form, behind);
            if (panel.Points > 0) {
                Check(Page + QLatin1Char(' ') + box->objectName() + QStringLiteral(" (on ") +
                          behind->objectName() + QLatin1Char(')'),
                      SeenPanel(Form, box), panel.Colour, true);
            }
        }
    }

    // The view paints its white itself: where it shows, no panel of the page covers it.
    void CheckViewCovered(const QString& Page, QWidget* Contents) {
        const TSeen view = SeenPanel(Form, Contents);
        if (view.Points > 0) {
            Failures << QStringLiteral("%1: its view shows %2 over %3 points beside its panels")
                            .arg(Page, view.Colour.name())
                            .arg(view.Points);
        }
    }

    void CheckPage(const QString& Page, QWidget* Contents, QWidget* Top) {
        CheckViewCovered(Page, Contents);
        CheckGroupBoxes(Page, Top);
        if (auto* panel = Top->findChild<QWidget*>(QStringLiteral("PnlPage"))) {
            const auto own = KPageOwnColour.find(Page);
            Check(Page + QStringLiteral(" PnlPage"), SeenPanel(Form, panel),
                  own == KPageOwnColour.end() ? KWindow : own->second, true);
        } else {
            Failures << Page + QStringLiteral(": no PnlPage");
        }
        for (const TExpected& expected : KExpected) {
            if (Page != QLatin1String(expected.Page)) {
                continue;
            }
            const QString where = Page + QLatin1Char(' ') + QLatin1String(expected.Name);
            if (expected.Part == ptTabs) {
                CheckTabs(Contents, where, expected.Name, expected.Colour);
                continue;
            }
            bool found = false;
            for (QWidget* widget : Contents->findChildren<QWidget*>(QLatin1String(expected.Name))) {
                if (!widget->isVisible()) {
                    continue;
                }
                found = true;
                auto* grid = qobject_cast<QAbstractItemView*>(widget);
                Check(where,
                      expected.Part == ptGrid && grid ? SeenCells(Form, grid) : SeenPanel(Form, widget),
                      expected.Colour);
            }
            if (!found) {
                Failures << where + QStringLiteral(": not shown");
            }
        }
    }
};

// Settings as a loaded file brings them, so that the grids show: correction map 1 in use, OSA
// learning in a table.
void UseMapsAndOsaTables() {
    TVariable::TSectionLock lock("WinPageColoursE2ETest");
    auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    tarvo->UIState()->FMapCorrs[0]->FCorrsEnabled->SetIntValue(1);
    TUIStateOBD* obd = OrvexManager->FindModule<TModuleOBD>()->UIState();
    obd->FOBDConfig_1_EE_isAdaptationEnabled->SetEnabled(true);
    obd->FOBDAdaptType->SetIntValue(2);
}

TEST(PageColoursE2E, EveryPageItsPanelsTabsAndGridsWearTheEditionsColours) {
    TOrvexApplication& app = TestApplication("WinPageColoursE2ETest");
    auto* startup = new TStartup;
    startup->SetDebugModeRequested(true);
    TColourRun run;
    bool scenarioDone = false;
    // The build tree is no complete installation: what the start asks about is answered.
    QTimer answer;
    AnswerModalDialogs(answer);
    const auto scenario = [&] {
        answer.stop();
        auto close = qScopeGuard([&] { KeepClosing(run.Form); });
        UseMapsAndOsaTables();
        Binder->ProcessBindingEvents(QString());
        auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
        const auto pages = SwitcherPages();
        for (const auto& [name, view, contents] : pages) {
            switcher->ChangeView(name, nullptr, true);
            Settle();
            if (!contents->isVisible()) {
                run.Failures << name + QStringLiteral(" was not shown");
                continue;
            }
            // A split page's own page is its top view; the views below have pages of their own.
            auto* split = qobject_cast<TSplitView*>(view);
            run.CheckPage(name, contents, split ? split->PnlSplitViewTop() : contents);
        }
        scenarioDone = true;
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        run.Form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    EXPECT_TRUE(scenarioDone);
    EXPECT_TRUE(run.Failures.isEmpty()) << run.Failures.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
