#pragma once
// What a technician reads of the running program, and a walk that shows all of it: the texts of
// widgets (captions, titles, tabs, list items, and what controls paint themselves, read through a
// paint device that records them), of menus and of windows, each judged by a test's own rule (a
// pseudo-language's marks, a language's catalogue); and the steps that bring every page, sub-view,
// tab, ribbon tab and readings group into view. Also the reading of a catalogue's source.

#include "AdvMenus.h"
#include "AdvSmoothTabPager.h"
#include "AdvToolBarPager.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.SplitView.h"
#include "MainWindowScenario.h"
#include "RwNotebook.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.FormMain.h"
#include "Win.ReadingsGrid.h"
#include "Win.ReadingsPanelCatalogue.h"

#include <qcustomplot.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPaintEngine>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <climits>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The entries of a catalogue's source (.po or .pot) in its order: each text and its translation,
// unescaped (empty where untranslated). The header entry is left out. Empty when unreadable.
inline std::vector<std::pair<QString, QString>> ReadCatalogue(const QString& Path) {
    std::vector<std::pair<QString, QString>> entries;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        return entries;
    }
    const auto unescape = [](const QString& Escaped) {
        QString text;
        for (int i = 0; i < Escaped.size(); ++i) {
            const QChar c = Escaped.at(i);
            if (c != QLatin1Char('\\') || i + 1 == Escaped.size()) {
                text += c;
                continue;
            }
            const QChar next = Escaped.at(++i);
            text += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                    : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                    : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                               : next;
        }
        return text;
    };
    QString id;
    QString str;
    QString* reading = nullptr;
    const auto finish = [&] {
        if (!id.isEmpty()) {
            entries.emplace_back(unescape(id), unescape(str));
        }
        id.clear();
        str.clear();
        reading = nullptr;
    };
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("msgid \""))) {
            finish();
            id = line.mid(7, line.size() - 8);
            reading = &id;
        } else if (line.startsWith(QLatin1String("msgstr \""))) {
            str = line.mid(8, line.size() - 9);
            reading = &str;
        } else if (reading && line.startsWith(QLatin1Char('"'))) {
            *reading += line.mid(1, line.size() - 2);
        } else if (line.trimmed().isEmpty()) {
            // An entry ends at its blank line; comments between entries are skipped.
            if (reading == &str) {
                finish();
            }
        }
    }
    finish();
    return entries;
}

// Texts that stay as they are in every language: values (numbers with their units and signs,
// codes), symbols, and the untranslated names the program shows (the edition's contact data).
inline bool NeedsNoTranslation(const QString& Text) {
    static const QRegularExpression units(
        QStringLiteral("\\b(V|kHz|bar|us|ms|r/min|C\\.deg|deg|km|mA|h|s|kW|HP|ccm|mm|U\\d|t\\d)\\b|Δ[tU]|λ"));
    static const QRegularExpression code(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$|^[0-9A-F]+h$"));
    static const QStringList names = {
        // The edition's contact data.
        QStringLiteral("Orvex Gas Systems"),
        QStringLiteral("support@orvex.example"),
        QStringLiteral("www.orvex.example"),
        // The model page's step buttons: arrows drawn as letters.
        QStringLiteral("^"),
        QStringLiteral("v"),
        // The banks dialog's erase buttons.
        QStringLiteral("X"),
        // The OBD protocols' captions, never translated.
        QStringLiteral("ISO9141"),
        QStringLiteral("KWP2000slow"),
        QStringLiteral("KWP2000fast"),
        QStringLiteral("CAN_11_500k"),
        QStringLiteral("CAN_29_500k"),
        QStringLiteral("CAN_11_250k"),
        QStringLiteral("CAN_29_250k"),
    };
    // Debug mode's own items (two full stops) are the developers', never translated; a language is
    // offered in its own name; a port by its device name.
    static const QRegularExpression own(QStringLiteral("^\\.\\.|\\([A-Z]{2}\\)$|^(tty|rfcomm)\\w+"));
    if (own.match(Text).hasMatch()) {
        return true;
    }
    QString rest = Text;
    rest.remove(units);
    // No word left: a value, a unit or a symbol.
    return !rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}|^[A-Za-z]$"))) ||
           code.match(Text).hasMatch() || names.contains(Text) ||
           Text.startsWith(ProgramTitle() + QStringLiteral(", "));
}

// How a test judges what it reads. Texts come with tags and blanks around them removed, never
// empty.
class TTextJudge {
public:
    virtual ~TTextJudge() = default;
    // Whether Text reads as it should.
    virtual bool Accepts(const QString& Text) const = 0;
    // What is wanting of the pieces one widget painted, in their order (a text wrapped over lines
    // or drawn a letter a line comes in pieces): by default each piece that is not accepted.
    virtual QStringList WantingPieces(const QStringList& Pieces) const;
    // Why Text is wanting, appended to its finding (empty: nothing to add).
    virtual QString Why(const QString&) const { return {}; }
    // Whether the hints of the controls (their tool tips) are read too, and whether Hint reads as
    // it should.
    virtual bool ReadsHints() const { return false; }
    virtual bool AcceptsHint(const QString& Hint) const { return Accepts(Hint); }
};

// Text without its rich-text tags and the blanks around it.
inline QString PlainShownText(const QString& Raw) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>|&nbsp;"));
    QString text = Raw;
    text.remove(tags);
    return text.trimmed();
}

inline QStringList TTextJudge::WantingPieces(const QStringList& Pieces) const {
    QStringList wanting;
    for (const QString& piece : Pieces) {
        const QString text = PlainShownText(piece);
        if (!text.isEmpty() && !Accepts(text)) {
            wanting << piece;
        }
    }
    return wanting;
}

// What a technician reads of Widget itself: its caption, title, text, tab texts, a chart's axis
// titles, or a choice list's items (all of them: the list shows them when it opens).
inline QStringList ShownTexts(QWidget* Widget) {
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(Widget)) {
        texts << label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(Widget)) {
        texts << button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(Widget)) {
        texts << group->title();
    } else if (auto* tabs = qobject_cast<QTabBar*>(Widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabVisible(i)) {
                texts << tabs->tabText(i);
            }
        }
    } else if (auto* chart = qobject_cast<QCustomPlot*>(Widget)) {
        // A chart draws from its own buffer: its axes' titles are read from them.
        for (QCPAxisRect* rect : chart->axisRects()) {
            for (QCPAxis* axis : rect->axes()) {
                if (axis->visible()) {
                    texts << axis->label();
                }
            }
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(Widget)) {
        if (!combo->isEditable()) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        }
    } else {
        const QVariant caption = Widget->property("Caption");
        if (caption.typeId() == QMetaType::QString) {
            texts << caption.toString();
        }
    }
    return texts;
}

// A paint device that keeps the texts painted on it and draws nothing: what a widget shows of
// the texts it paints itself (grid cells, tabs, tool-bar captions), read as it paints them. A text
// comes in runs of one script each ("P" and "сист" of "Pсист"): a run that goes on where the one
// before it ended, on its line, is kept with it.
class TTextRecordingEngine : public QPaintEngine {
public:
    TTextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& State) override {
        if (State.state() & QPaintEngine::DirtyTransform) {
            FEnd.reset();
        }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& At, const QTextItem& Item) override {
        if (FEnd && !Texts.isEmpty() && qAbs(At.y() - FEnd->y()) < 0.5 && qAbs(At.x() - FEnd->x()) < 1.0) {
            Texts.last() += Item.text();
        } else {
            Texts << Item.text();
        }
        FEnd = QPointF(At.x() + Item.width(), At.y());
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList Texts;

private:
    std::optional<QPointF> FEnd;  // where the last run ended, on its line
};

class TTextRecorder : public QPaintDevice {
public:
    explicit TTextRecorder(QSize Size) : FSize(Size) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    QStringList Texts() const { return FEngine.Texts; }

protected:
    int metric(PaintDeviceMetric Metric) const override {
        switch (Metric) {
            case PdmWidth:
                return FSize.width();
            case PdmHeight:
                return FSize.height();
            case PdmWidthMM:
                return FSize.width() * 254 / 960;
            case PdmHeightMM:
                return FSize.height() * 254 / 960;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    QSize FSize;
    mutable TTextRecordingEngine FEngine;
};

// The texts Widget paints itself (its children aside), in the order it paints them.
inline QStringList PaintedTexts(QWidget* Widget) {
    TTextRecorder recorder(Widget->size());
    Widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
    return recorder.Texts();
}

// The visible items of a menu and of its sub-menus that Judge finds wanting.
inline QStringList WantingItems(QMenu* Menu, const TTextJudge& Judge) {
    QStringList found;
    for (QAction* action : Menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) {
            continue;
        }
        const QString text = PlainShownText(action->text());
        if (!text.isEmpty() && !Judge.Accepts(text)) {
            found << QStringLiteral("menu %1: \"%2\"%3")
                         .arg(Menu->objectName(), action->text(), Judge.Why(text));
        }
        if (action->menu() && action->menu() != Menu) {
            found << WantingItems(action->menu(), Judge);
        }
    }
    return found;
}

// Every visible text under Root (its title too when it is a window) that Judge finds wanting, as
// "Class Name: text" or "Class Name paints text".
inline QStringList WantingTexts(QWidget* Root, const TTextJudge& Judge) {
    QStringList found;
    const QString title = PlainShownText(Root->windowTitle());
    if (Root->isWindow() && !title.isEmpty() && !Judge.Accepts(title)) {
        found << QStringLiteral("title %1: \"%2\"%3")
                     .arg(Root->objectName(), Root->windowTitle(), Judge.Why(title));
    }
    for (QWidget* widget : Root->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        // A notebook page's caption is its name, never shown.
        if (QLatin1String(widget->metaObject()->className()) == QLatin1String("TRWPage")) {
            continue;
        }
        const QString name = QStringLiteral("%1 %2").arg(
            QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
        const QStringList shown = ShownTexts(widget);
        for (const QString& raw : shown) {
            const QString text = PlainShownText(raw);
            if (!text.isEmpty() && !Judge.Accepts(text)) {
                found << QStringLiteral("%1: \"%2\"%3").arg(name, raw, Judge.Why(text));
            }
        }
        if (Judge.ReadsHints()) {
            // A hint's lines and paragraphs, each on its own.
            QString hint = widget->toolTip();
            hint.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</p>|\\|"),
                                            QRegularExpression::CaseInsensitiveOption),
                         QStringLiteral("\n"));
            const QString text = PlainShownText(hint);
            if (!text.isEmpty() && !Judge.AcceptsHint(text)) {
                found << QStringLiteral("%1 hint: \"%2\"%3").arg(name, widget->toolTip(), Judge.Why(text));
            }
        }
        // What it paints besides (grid cells, tabs, captions drawn in place), once: the pieces
        // of its own text were judged with it.
        const QString own = shown.join(QLatin1Char('\n'));
        for (const QString& piece : Judge.WantingPieces(PaintedTexts(widget))) {
            if (!own.contains(piece.trimmed())) {
                found << QStringLiteral("%1 paints \"%2\"%3")
                             .arg(name, piece, Judge.Why(PlainShownText(piece)));
            }
        }
    }
    return found;
}

// The wanting texts of every menu the program has made (those the ribbon's buttons and the pages
// open, the main menu's), as a user opening each would read them.
inline QStringList WantingMenuItems(const TTextJudge& Judge) {
    QStringList found;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            found << WantingItems(menu, Judge);
        }
    }
    return found;
}

// Brings each tab of the tab pagers and tab widgets shown under Root forward in turn, a tab's own
// tabs too, and calls Look with the tab's caption after each; the tab shown first is shown again
// afterwards.
inline void ShowEveryTab(QWidget* Root, const QString& Where,
                         const std::function<void(const QString& Where)>& Look) {
    // Only the outermost ones under Root: those inside a tab's page are walked with that tab.
    const auto outermost = [Root](QWidget* W) {
        for (QWidget* p = W->parentWidget(); p && p != Root; p = p->parentWidget()) {
            if (qobject_cast<TAdvSmoothTabPager*>(p) || qobject_cast<QTabWidget*>(p)) {
                return false;
            }
        }
        return true;
    };
    for (auto* pager : Root->findChildren<TAdvSmoothTabPager*>()) {
        if (!pager->isVisible() || !outermost(pager)) {
            continue;
        }
        const int shown = pager->ActivePageIndex();
        for (int i = 0; i < pager->PageCount(); ++i) {
            if (pager->Tab(i).TabVisible) {
                pager->SetActivePageIndex(i);
                QApplication::processEvents();
                const QString where = Where + QLatin1Char('/') + pager->Tab(i).Caption;
                Look(where);
                if (QWidget* page = pager->Tab(i).Page) {
                    ShowEveryTab(page, where, Look);
                }
            }
        }
        pager->SetActivePageIndex(shown);
    }
    for (auto* tabs : Root->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible() || !outermost(tabs)) {
            continue;
        }
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabVisible(i)) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                const QString where = Where + QLatin1Char('/') + tabs->tabText(i);
                Look(where);
                ShowEveryTab(tabs->widget(i), where, Look);
            }
        }
        tabs->setCurrentIndex(shown);
    }
}

// Shows every part of the main window Form in turn and calls Look after each, named: every page
// of the view switcher with each tab on it, each sub-view of a split page, every tab of the ribbon,
// and every group of the readings panel (whichever the controller would show). Look reads what
// the main tick would show of the variables by then.
inline void ShowEveryPart(TFormMainOrvex* Form, TStartup* Startup,
                          const std::function<void(const QString& Where)>& Look) {
    const auto look = [&Look](const QString& Where) {
        Binder->ForceBindingEvents(QString());
        QApplication::processEvents();
        Look(Where);
    };
    look(QStringLiteral("start"));
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    for (const auto& [name, view, contents] : SwitcherPages()) {
        switcher->ChangeView(name, nullptr, true);
        if (!contents->isVisible()) {
            continue;  // a page this mode does not offer (debug mode's)
        }
        look(name);
        auto* split = qobject_cast<TSplitView*>(view);
        ShowEveryTab(split ? split->PnlSplitViewTop() : contents, name, look);
        if (!split) {
            continue;
        }
        TRWNotebook* below = split->Notebook();
        const int shown = below->PageIndex();
        for (int i = 0; i < below->PageCount(); ++i) {
            below->SetPageIndex(i);
            const QString where = name + QLatin1Char('/') + QString::number(i);
            look(where);
            ShowEveryTab(below, where, look);
        }
        below->SetPageIndex(shown);
    }
    TAdvToolBarPager* pager = Form->MainPager();
    for (int i = 0; i < pager->PageCount(); ++i) {
        if (pager->Pages(i)->TabVisible() && pager->SetActivePageIndex(i)) {
            look(QStringLiteral("ribbon tab ") + pager->Pages(i)->objectName());
        }
    }
    TCtlReadingsPanelGrid* readings = Startup->ReadingsPanel();
    for (const char* name : ReadingsPanelGroupNames) {
        readings->ShowReadingsPanel(QLatin1String(name), true);
    }
    readings->GridData()->FUpdateGridRequired = true;
    readings->GridData()->CheckAndUpdateGrid();
    look(QStringLiteral("every readings group"));
}

// Opens, one after the other, the dialogs a technician opens OFF-LINE by the main window's actions
// (some answer with a warning where they need a controller), the recorder's search from the
// recorder page. Opening names the action while its modal dialogs are up, for the test's reader of
// modal dialogs (empty afterwards); a window the action leaves open beside the main one (the
// search) is handed to ReadWindow, then closed.
inline void OpenEveryDialog(QString& Opening, const std::function<void(QWidget* Window)>& ReadWindow) {
    struct TStep {
        const char* Page;  // the page shown first, nullptr for none
        const char* Action;
    };
    static const TStep steps[] = {
        {nullptr, "ActPredefinedSettingsLoad"},
        {nullptr, "ActDlgErrorsActions"},
        {nullptr, "ActDlgConfigBanks"},
        {nullptr, "ActDlgCleanGasInj"},
        {nullptr, "ActDlgBreaker"},
        {nullptr, "ActDlgCarInfo"},
        {nullptr, "ActDlgSubstractValDI"},
        {nullptr, "ActDlgEmulManualMode"},
        {nullptr, "ActRecorderSelectColors"},
        {"ActRecorder", "ActRecorderSearch"},
    };
    const auto shownWindows = [] {
        QList<QWidget*> windows;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && !qobject_cast<QMenu*>(top)) {
                windows << top;
            }
        }
        return windows;
    };
    for (const TStep& step : steps) {
        if (step.Page) {
            OrvexControllerVcl->Action(step.Page)->Execute();
        }
        const QList<QWidget*> before = shownWindows();
        Opening = QLatin1String(step.Action);
        OrvexControllerVcl->Action(step.Action)->Execute();
        QApplication::processEvents();
        Opening.clear();
        for (QWidget* window : shownWindows()) {
            if (!before.contains(window)) {
                Binder->ForceBindingEvents(QString());
                ReadWindow(window);
                window->close();
            }
        }
    }
}

// What a check found wanting, each once, with where it was first met.
class TTextFindings {
public:
    void Add(const QStringList& Found, const QString& Where) {
        for (const QString& text : Found) {
            if (!FSeen.contains(text)) {
                FSeen.insert(text);
                FLines << text + QStringLiteral("  (") + Where + QLatin1Char(')');
            }
        }
    }
    const QStringList& Lines() const { return FLines; }

private:
    QSet<QString> FSeen;
    QStringList FLines;
};

// Reads the modal dialog Modal as it shows now (the variables' latest values bound) into
// Findings, then closes it without acting: by No, Cancel, OK or Close where it has one.
inline void ReadAndDismiss(QWidget* Modal, const TTextJudge& Judge, TTextFindings& Findings,
                           const QString& Where) {
    Binder->ForceBindingEvents(QString());
    Findings.Add(WantingTexts(Modal, Judge), Where);
    for (const char* name : {"No", "Cancel", "OK", "Close"}) {
        if (auto* button = Modal->findChild<QPushButton*>(QLatin1String(name))) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(Modal)) {
        dialog->reject();
    } else {
        Modal->close();
    }
}
