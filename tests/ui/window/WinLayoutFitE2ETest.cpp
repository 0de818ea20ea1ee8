// labels: e2e
// Whether every page and dialog can be seen and read at the sizes a workshop uses, in each
// language the edition offers. The whole program starts offscreen, OFF-LINE; in English its window
// takes the designed client size (1016 x 529), 1366 x 768 and 1920 x 1080 in turn, in Russian the
// designed size and 1366 x 768 (the longer texts are the test; the largest size adds nothing to
// them), each rescaled by the window's resize helper once its settle timer has run. At each size
// every tab of the ribbon is brought into view as a user would (by the strip's scroll arrows where
// it has them) and chosen, and its tool bars are measured, a folded one opened; then every page is
// shown (each sub-view of the split pages too).
// The dialogs are opened at their own size and enlarged as a user drags them; those that show a
// state get it as the program would (a port search over ports that never answer, a Bluetooth
// adapter with devices found, work behind the wait dialog, an exception escaping a handler), and a
// message box that follows one is measured too; a label whose text was elided counts as cut.
// Each visible control that is named or shows a text is measured against what shows of it (one
// the design leaves unnamed goes by "=" and its text):
// - "no visible part": nothing of it lies inside its page or dialog (clipped by every parent);
// - "past the edge": it runs past its visible parent's edge;
// - "caption wider" / "caption taller": its text, by the font's metrics, needs more room than the
//   control gives it (labels, buttons, check boxes, group titles, edits, menus, painted captions,
//   the captions of a grid's fixed cells and of tabs);
// - "runs into its neighbour": a panel's painted caption, wrapped in its room, is drawn over a
//   control on the panel that shows a text;
// - "leaves the dialog empty": a panel that filled its dialog stays at its size when the dialog
//   is enlarged;
// - "out of reach": a tab (of the ribbon or of a page's tab control) that no click brings wholly
//   into view;
// - "scrolls sideways for its scroll bar": a page's scrolled area that scrolls sideways though
//   its controls end no further right than its vertical scroll bar takes (the horizontal bar
//   covers the bottom of the page, the vertical one its right edge).
// What the program's own design places outside the view or cuts on purpose stands in one list
// with the reason; findings still to be mended stand in a second list. Anything else fails, with
// the page, the control, what is wrong and the sizes.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothTabPager.h"
#include "AdvStringGrid.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "FakeBluetooth.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.SplitView.h"
#include "Lib.VclCommon.h"
#include "MainWindowScenario.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "ScrollHost.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.BaseSplashScreen.h"
#include "Win.DlgAutoSetup.h"
#include "Win.FormMain.h"
#include "Win.PageAutoSetup.h"
#include "Win.SplashScreenOrvexQuarn.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A finding's kinds.
constexpr const char* KHidden = "no visible part";
constexpr const char* KPastEdge = "past the edge";
constexpr const char* KWide = "caption wider";
constexpr const char* KTall = "caption taller";
constexpr const char* KEmpty = "leaves the dialog empty";
constexpr const char* KReach = "out of reach";
constexpr const char* KOver = "runs into its neighbour";
constexpr const char* KSideways = "scrolls sideways for its scroll bar";

// The name the system gives an FTDI adapter's port.
const QString KFtdiName = QStringLiteral("FT232R USB UART");

struct TFinding {
    QString Where;    // page (with "/" and the sub-view) or dialog
    QString Control;  // object name
    const char* Kind;
    QString Detail;  // class and sizes
};

// A finding that is expected, with the reason or the finding itself.
struct TKnown {
    const char* Where;
    const char* Control;
    const char* Kind;
    const char* Reason;
};

// --- Placed outside the view or cut on purpose by the program's design.
const TKnown PartsOwn[] = {
    // A page offered as a sub-view stands in the panel below the splitter, 140 px high by default:
    // its upper part shows until the user drags the splitter up.
    {"*/TPageModel", "*", KHidden, "sub-view below the splitter"},
    {"*/TPageModel", "*", KPastEdge, "sub-view below the splitter"},
    {"*/TPageMap", "*", KHidden, "sub-view below the splitter"},
    {"*/TPageMap", "*", KPastEdge, "sub-view below the splitter"},
    // The quick-switch column is as high as the main form's design has it (200); its four
    // buttons take the 104 px of the ribbon beside it.
    {"Ribbon/*", "MainPanelPagerSwitches", KPastEdge, "quick-switch column of the designed height"},
};

// --- Not yet mended: each finding as the check reports it, so that a new one still fails.
const std::vector<TKnown> NotYetMended = {};

// Where and Control patterns: "*" any text, "[12]" one of the characters.
bool Matches(const char* Pattern, const QString& Value) {
    QString expression;
    bool inSet = false;
    for (const QChar c : QString::fromUtf8(Pattern)) {
        inSet = (inSet || c == QLatin1Char('[')) && c != QLatin1Char(']');
        expression += c == QLatin1Char('*')            ? QStringLiteral(".*")
                      : inSet || c == QLatin1Char(']') ? QString(c)
                                                       : QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(Value).hasMatch();
}

// The entries of both lists that F matches are added to Matched; false when none does.
bool IsKnown(const TFinding& F, std::set<const TKnown*>& Matched) {
    bool known = false;
    const auto mark = [&](const auto& List) {
        for (const TKnown& entry : List) {
            if (qstrcmp(entry.Kind, F.Kind) == 0 && Matches(entry.Where, F.Where) &&
                Matches(entry.Control, F.Control)) {
                Matched.insert(&entry);
                known = true;
            }
        }
    };
    mark(PartsOwn);
    mark(NotYetMended);
    return known;
}

QString Rect(const QRect& R) {
    return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

// The viewport of a scrolled area: what lies inside may lie out of its view (it scrolls there).
bool IsScrollViewport(const QWidget* W) {
    auto* area = W ? qobject_cast<const QAbstractScrollArea*>(W->parentWidget()) : nullptr;
    return area && area->viewport() == W;
}

// What the text of W needs beyond the room W gives it: {width, height}, 0 where it fits; the
// text measured is returned in Text.
QSize CaptionExcess(const QWidget* W, QString& Text) {
    const QFontMetrics fm(W->font());
    const auto excess = [&](int NeedW, int RoomW, int NeedH, int RoomH) {
        return QSize(std::max(0, NeedW - RoomW), std::max(0, NeedH - RoomH));
    };
    if (auto* label = qobject_cast<const QLabel*>(W)) {
        Text = label->text();
        if (Text.isEmpty()) {
            return {};
        }
        // A text shortened to its room ends in the ellipsis eliding puts there: cut, whatever the
        // rest needs.
        if (Text.contains(QChar(0x2026))) {
            return excess(fm.horizontalAdvance(QChar(0x2026)) + 2, 0, 0, 0);
        }
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(Text));
        if (rich || label->wordWrap()) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            if (rich) {
                doc.setHtml(Text);
            } else {
                doc.setPlainText(Text);
            }
            if (label->wordWrap()) {
                doc.setTextWidth(room.width());
                return excess(0, 0, int(std::ceil(doc.size().height())), room.height());
            }
            return excess(int(std::ceil(doc.idealWidth())), room.width(), int(std::ceil(doc.size().height())),
                          room.height());
        }
        const QRect need = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, Text);
        return excess(need.width(), room.width(), fm.ascent() + fm.descent(), room.height());
    }
    if (auto* box = qobject_cast<const QGroupBox*>(W)) {
        Text = box->title();
        return Text.isEmpty() ? QSize() : excess(fm.horizontalAdvance(Text) + 8, box->width(), 0, 0);
    }
    if (qobject_cast<const QCheckBox*>(W) || qobject_cast<const QRadioButton*>(W)) {
        auto* button = static_cast<const QAbstractButton*>(W);
        Text = button->text();
        if (Text.isEmpty()) {
            return {};
        }
        // The room beside the box, as the style lays it out.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = Text;
        const QRect room = button->style()->subElementRect(
            qobject_cast<const QCheckBox*>(W) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
            &option, button);
        return excess(fm.horizontalAdvance(Text), room.width(), 0, 0);
    }
    // A glow button's caption beside its picture, in the font and room it is painted in.
    if (auto* glow = qobject_cast<const TAdvGlowButton*>(W);
        glow && glow->Layout() == TAdvGlowButton::blGlyphLeft) {
        Text = glow->text();
        if (Text.isEmpty() || Text.contains(QLatin1Char('\n'))) {
            return {};
        }
        return excess(QFontMetrics(glow->CaptionFont()).horizontalAdvance(Text), glow->CaptionRect().width(),
                      0, 0);
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(W)) {
        Text = button->text();
        if (Text.isEmpty() || Text.contains(QLatin1Char('\n'))) {
            return {};
        }
        // A picture beside the text takes its share; a caption under a picture may wrap.
        const bool icon = !button->icon().isNull();
        const int room = button->width() - 6 - (icon ? fm.height() + 6 : 0);
        // A mnemonic's "&" is not drawn ("&&" draws one).
        QString shown = Text;
        shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
        shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        const int need = fm.horizontalAdvance(shown);
        if (need <= room) {
            return {};
        }
        // Only a glow button with its picture on top wraps its caption.
        auto* glow = qobject_cast<const TAdvGlowButton*>(button);
        if (glow && glow->Layout() == TAdvGlowButton::blGlyphTop && button->height() >= 2 * fm.height() + 4) {
            return {};  // room for a second line
        }
        return excess(need, room, 0, 0);
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(W)) {
        Text = edit->text();
        if (Text.isEmpty() || edit->echoMode() != QLineEdit::Normal) {
            return {};
        }
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins m = edit->textMargins();
        return excess(fm.horizontalAdvance(Text), room.width() - m.left() - m.right() - 4, 0, 0);
    }
    if (auto* combo = qobject_cast<const QComboBox*>(W)) {
        Text = combo->currentText();
        if (Text.isEmpty()) {
            return {};
        }
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return excess(fm.horizontalAdvance(Text), room.width(), 0, 0);
    }
    // A slider's knob carries the caption of the state it stands for.
    if (auto* slider = qobject_cast<const TAdvSmoothSlider*>(W)) {
        Text = slider->State() == TAdvSmoothSlider::ssOn ? slider->CaptionOn() : slider->CaptionOff();
        return excess(fm.horizontalAdvance(Text), int(slider->KnobRect().width()) - 2, 0, 0);
    }
    const QVariant caption = W->property("Caption");
    // A status lamp's caption goes on as many lines as it needs, each word on one.
    if (caption.isValid() && caption.typeId() == QMetaType::QString &&
        W->inherits("TAdvSmoothStatusIndicator")) {
        Text = caption.toString();
        const QRect need =
            fm.boundingRect(QRect(0, 0, W->width(), 100000), Qt::AlignCenter | Qt::TextWordWrap, Text);
        return Text.isEmpty() ? QSize() : excess(need.width(), W->width(), need.height(), W->height());
    }
    // The in-house controls that paint a caption of their own on one line.
    if (caption.isValid() && caption.typeId() == QMetaType::QString &&
        (W->inherits("TAdvSmoothLabel") || W->inherits("TAdvToolBar"))) {
        Text = caption.toString();
        if (Text.isEmpty() || Text.contains(QLatin1Char('\n'))) {
            return {};
        }
        return excess(fm.horizontalAdvance(Text), W->width(), 0, 0);
    }
    return {};
}

// Lets what a change queued run to its end: a shown page fits its scrolled area on a zero timer,
// which lays the area out by a posted event in turn.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The right edge of the rightmost control shown in Contents that holds none shown itself.
int RightmostControl(const QWidget* Contents) {
    int right = 0;
    for (const QWidget* w : Contents->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(Contents)) {
            continue;
        }
        const auto children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::none_of(children.begin(), children.end(), [](const QWidget* C) {
                return !C->isWindow() && C->isVisibleTo(C->parentWidget());
            })) {
            right = std::max(right, w->mapTo(Contents, QPoint(w->width(), 0)).x());
        }
    }
    return right;
}

// The name a finding gives W: its object name, or "=" and the text of a label, button or group the
// design leaves unnamed; empty for a control that is neither (nothing of it is measured).
QString ControlName(const QWidget* W) {
    if (!W->objectName().isEmpty()) {
        return W->objectName().startsWith(QLatin1String("qt_")) ? QString() : W->objectName();
    }
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(W)) {
        text = label->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(W)) {
        text = button->text();
    } else if (auto* box = qobject_cast<const QGroupBox*>(W)) {
        text = box->title();
    }
    text = text.simplified();
    return text.isEmpty() ? QString() : QLatin1Char('=') + text;
}

QString Sizes(const QWidget* W) {
    return QStringLiteral("%1x%2 (font %3 px)")
        .arg(W->width())
        .arg(W->height())
        .arg(QFontInfo(W->font()).pixelSize());
}

// The captions of a grid's fixed cells (its headers), each within its column (a merged range: its
// columns) less the two pixels the grid keeps free on each side, and within its row's height.
void MeasureGridHeaders(const TAdvStringGrid* Grid, const QString& Where, std::vector<TFinding>& Findings) {
    for (int row = 0; row < Grid->RowCount(); ++row) {
        for (int col = 0; col < Grid->ColCount(); ++col) {
            if (!Grid->IsFixedCell(col, row) || Grid->isRowHidden(row) || Grid->isColumnHidden(col) ||
                Grid->BaseCell(col, row) != QPoint(col, row)) {
                continue;
            }
            const QString text = Grid->Cells(col, row);
            if (text.trimmed().isEmpty()) {
                continue;
            }
            // A cell's own font where it has one, as the grid draws it.
            const QTableWidgetItem* item = Grid->item(row, col);
            const QFont font = item && item->data(Qt::FontRole).isValid() ? item->font() : Grid->font();
            const QFontMetrics fm(font);
            const int rows = std::max(1, Grid->rowSpan(row, col));
            const int cols = std::max(1, Grid->columnSpan(row, col));
            int width = 0;
            int height = 0;
            for (int c = col; c < col + cols; ++c) {
                width += Grid->columnWidth(c);
            }
            for (int r = row; r < row + rows; ++r) {
                height += Grid->rowHeight(r);
            }
            const int need = fm.horizontalAdvance(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            const QString control = QStringLiteral("%1/%2,%3").arg(Grid->objectName()).arg(col).arg(row);
            if (need - (width - 4) > 1) {
                Findings.push_back(
                    {Where, control, KWide,
                     QStringLiteral("cell \"%1\" needs %2 px more than its %3 px column (font %4 px)")
                         .arg(text)
                         .arg(need - (width - 4))
                         .arg(width)
                         .arg(QFontInfo(font).pixelSize())});
            } else if (fm.height() - height > 1) {
                Findings.push_back(
                    {Where, control, KTall,
                     QStringLiteral("cell \"%1\" needs %2 px more than its %3 px row (font %4 px)")
                         .arg(text)
                         .arg(fm.height() - height)
                         .arg(height)
                         .arg(QFontInfo(font).pixelSize())});
            }
        }
    }
}

// Whether Tab lies wholly inside Strip and under none of its scroll arrows (its tool buttons).
bool TabShown(const QWidget* Strip, const QRect& Tab) {
    if (Tab.isEmpty() || !Strip->rect().contains(Tab)) {
        return false;
    }
    for (const QToolButton* arrow : Strip->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (arrow->isVisible() && arrow->geometry().intersects(Tab)) {
            return false;
        }
    }
    return true;
}

// Brings a tab into view by Strip's scroll arrows as a user would click them; false when none does.
bool ClickTabIntoView(QWidget* Strip, const std::function<QRect()>& Tab) {
    for (QToolButton* arrow : Strip->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        for (int clicks = 0; !TabShown(Strip, Tab()) && clicks < 50; ++clicks) {
            if (!arrow->isVisible() || !arrow->isEnabled()) {
                break;
            }
            arrow->click();
        }
    }
    return TabShown(Strip, Tab());
}

// The tabs of a page's tab control: each brought into view as a user would, its caption within it.
void MeasureTabStrip(QWidget* W, const QString& Where, const QString& Name, std::vector<TFinding>& Findings) {
    if (auto* pager = qobject_cast<TAdvSmoothTabPager*>(W)) {
        for (int i = 0; i < pager->PageCount(); ++i) {
            const TAdvSmoothTabPager::TTab& tab = pager->Tab(i);
            if (!tab.TabVisible) {
                continue;
            }
            const QString control = Name + QStringLiteral("/") + tab.Caption.trimmed();
            if (!ClickTabIntoView(pager, [pager, i] { return pager->TabRect(i); })) {
                Findings.push_back({Where, control, KReach,
                                    QStringLiteral("tab \"%1\" at %2 in %3")
                                        .arg(tab.Caption, Rect(pager->TabRect(i)), Sizes(pager))});
                continue;
            }
            const int need = QFontMetrics(tab.Font).horizontalAdvance(tab.Caption.trimmed());
            const int room = pager->TabRect(i).width() - pager->TabMarginLeft() - pager->TabMarginRight();
            if (need - room > 1) {
                Findings.push_back({Where, control, KWide,
                                    QStringLiteral("tab \"%1\" needs %2 px more than %3")
                                        .arg(tab.Caption)
                                        .arg(need - room)
                                        .arg(Rect(pager->TabRect(i)))});
            }
        }
        return;
    }
    auto* tabs = qobject_cast<QTabWidget*>(W);
    if (!tabs) {
        return;
    }
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) {
            continue;
        }
        const QString control = Name + QStringLiteral("/") + bar->tabText(i);
        if (!ClickTabIntoView(bar, [bar, i] { return bar->tabRect(i); })) {
            Findings.push_back({Where, control, KReach,
                                QStringLiteral("tab \"%1\" at %2 in %3")
                                    .arg(bar->tabText(i), Rect(bar->tabRect(i)), Sizes(bar))});
            continue;
        }
        // The style's room beside the caption, as the bar asks for it.
        QString shown = bar->tabText(i);
        shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
        shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        const int need = QFontMetrics(bar->font()).horizontalAdvance(shown) +
                         bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        if (need - bar->tabRect(i).width() > 1) {
            Findings.push_back({Where, control, KWide,
                                QStringLiteral("tab \"%1\" needs %2 px more than %3 (font %4 px)")
                                    .arg(bar->tabText(i))
                                    .arg(need - bar->tabRect(i).width())
                                    .arg(Rect(bar->tabRect(i)))
                                    .arg(QFontInfo(bar->font()).pixelSize())});
        }
    }
}

// A panel's painted caption, wrapped in the panel's room as it is drawn: within the panel, and
// over none of the panel's shown controls that show a text.
void MeasurePaintedCaption(const TAdvSmoothPanel* Panel, const QString& Where, const QString& Name,
                           std::vector<TFinding>& Findings) {
    const QString caption = Panel->Caption();
    if (caption.isEmpty()) {
        return;
    }
    const QRect room = Panel->CaptionRect();
    const QFontMetrics fm(Panel->font());
    const QRect drawn = fm.boundingRect(room, int(Panel->CaptionAlignment()) | Qt::TextWordWrap, caption);
    if (drawn.height() - room.height() > 1) {
        Findings.push_back({Where, Name, KTall,
                            QStringLiteral("caption \"%1\" needs %2 px more than %3")
                                .arg(caption)
                                .arg(drawn.height() - room.height())
                                .arg(Sizes(Panel))});
        return;
    }
    for (const QWidget* child : Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(Panel)) {
            continue;
        }
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(child)) {
            text = label->text();
        } else if (auto* button = qobject_cast<const QAbstractButton*>(child)) {
            text = button->text();
        }
        if (!text.isEmpty() && child->geometry().intersects(drawn)) {
            Findings.push_back({Where, Name, KOver,
                                QStringLiteral("caption \"%1\" drawn at %2 over %3 \"%4\" at %5 in %6")
                                    .arg(caption, Rect(drawn), ControlName(child), text,
                                         Rect(child->geometry()), Sizes(Panel))});
            return;
        }
    }
}

// Measures every visible named or captioned control of Contents (shown inside Root, which clips it).
void Measure(QWidget* Root, QWidget* Contents, const QString& Where, std::vector<TFinding>& Findings) {
    const QRect rootRect = Root->rect();
    for (QWidget* w : Contents->findChildren<QWidget*>()) {
        // A control of no size has nothing to show (an empty list of rows).
        const QString name = ControlName(w);
        if (w->isWindow() || !w->isVisibleTo(Root) || name.isEmpty() || w->width() <= 0 || w->height() <= 0) {
            continue;
        }
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        // Clipped by every parent up to the page, or up to a scrolled area's viewport.
        QRect visible(w->mapTo(Root, QPoint(0, 0)), w->size());
        const QRect at = visible;
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != Root && !scrolled; p = p->parentWidget()) {
            scrolled = IsScrollViewport(p);
            if (!scrolled) {
                visible &= QRect(p->mapTo(Root, QPoint(0, 0)), p->size());
            }
        }
        if (!scrolled) {
            visible &= rootRect;
        }
        if (visible.isEmpty()) {
            Findings.push_back(
                {Where, name, KHidden, QStringLiteral("%1 at %2 in %3").arg(cls, Rect(at), Rect(rootRect))});
            continue;
        }
        QWidget* parent = w->parentWidget();
        if (parent && !IsScrollViewport(parent) &&
            !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry())) {
            Findings.push_back({Where, name, KPastEdge,
                                QStringLiteral("%1 %2 in %3 %4x%5")
                                    .arg(cls, Rect(w->geometry()), parent->objectName())
                                    .arg(parent->width())
                                    .arg(parent->height())});
        }
        // A page's scrolled area that scrolls sideways though its controls end no further right
        // than its vertical scroll bar takes: the bar hides what is there, the other bar what is
        // below.
        if (auto* host = dynamic_cast<const TScrollHost*>(w);
            host && host->horizontalScrollBar()->isVisible()) {
            const int beyond = RightmostControl(host->widget()) - host->viewport()->width();
            if (beyond <= host->verticalScrollBar()->sizeHint().width()) {
                Findings.push_back(
                    {Where, name, KSideways,
                     QStringLiteral("%1 %2x%3: its controls end %4 px past its view, it scrolls %5 px")
                         .arg(cls)
                         .arg(w->width())
                         .arg(w->height())
                         .arg(beyond)
                         .arg(host->horizontalScrollBar()->maximum())});
            }
        }
        QString text;
        const QSize over = CaptionExcess(w, text);
        if (over.width() > 1) {
            Findings.push_back({Where, name, KWide,
                                QStringLiteral("%1 \"%2\" needs %3 px more than %4x%5 (font %6 px)")
                                    .arg(cls, text)
                                    .arg(over.width())
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(QFontInfo(w->font()).pixelSize())});
        } else if (over.height() > 1) {
            Findings.push_back({Where, name, KTall,
                                QStringLiteral("%1 \"%2\" needs %3 px more than %4x%5 (font %6 px)")
                                    .arg(cls, text)
                                    .arg(over.height())
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(QFontInfo(w->font()).pixelSize())});
        }
        if (auto* grid = qobject_cast<const TAdvStringGrid*>(w)) {
            MeasureGridHeaders(grid, Where, Findings);
        }
        MeasureTabStrip(w, Where, name, Findings);
        if (auto* panel = qobject_cast<const TAdvSmoothPanel*>(w)) {
            MeasurePaintedCaption(panel, Where, name, Findings);
        }
    }
}

// Measures Contents with each tab of its tab pagers brought forward in turn (the tab shown
// first is shown again afterwards).
void MeasureTabs(QWidget* Root, QWidget* Contents, const QString& Where, std::vector<TFinding>& Findings) {
    Measure(Root, Contents, Where, Findings);
    for (auto* pager : Contents->findChildren<TAdvSmoothTabPager*>()) {
        if (!pager->isVisibleTo(Root)) {
            continue;
        }
        const int shown = pager->ActivePageIndex();
        for (int i = 0; i < pager->PageCount(); ++i) {
            if (i != shown && pager->Tab(i).TabVisible) {
                pager->SetActivePageIndex(i);
                Settle();
                Measure(Root, pager->Tab(i).Page, Where, Findings);
            }
        }
        pager->SetActivePageIndex(shown);
    }
    for (auto* tabs : Contents->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(Root)) {
            continue;
        }
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i != shown && tabs->isTabVisible(i)) {
                tabs->setCurrentIndex(i);
                Settle();
                Measure(Root, tabs->widget(i), Where, Findings);
            }
        }
        tabs->setCurrentIndex(shown);
    }
}

// A window the check measures: how to bring it into the state measured (none: as it opens) and
// how to close it where Esc does not (none: Esc, or closing a plain window).
struct TWindowStep {
    QString Name;
    std::function<void(QWidget* Window)> Prepare;
    std::function<void(QWidget* Window)> Close;
};

// The visible window of ours (named, no menu) not in Before; nullptr when there is none.
QWidget* NewWindow(const std::set<QWidget*>& Before) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !Before.count(top) && !top->inherits("QMenu") &&
            !top->objectName().isEmpty()) {
            return top;
        }
    }
    return nullptr;
}

struct TLayoutRun {
    TFormMainOrvex* Form = nullptr;
    TStartup* Startup = nullptr;
    bool Debug = false;
    QString Mode;  // the mode and the language, as the findings name them
    std::vector<TFinding> Findings;
    QStringList Notes;  // what kept a step from running
    std::set<QString> Seen;
    std::set<const TKnown*>* Matched = nullptr;  // the list entries that matched a finding

    void Add(const QString& Size, std::vector<TFinding> Found) {
        for (TFinding& f : Found) {
            if (IsKnown(f, *Matched)) {
                continue;
            }
            f.Detail = QStringLiteral("[%1 %2] ").arg(Mode, Size) + f.Detail;
            // One line per control and kind: the first size that shows it.
            const QString key =
                f.Where + QLatin1Char('|') + f.Control + QLatin1Char('|') + QLatin1String(f.Kind);
            if (Seen.insert(key).second) {
                Findings.push_back(std::move(f));
            }
        }
    }

    // Sets the window's client size and waits for the resize helper's rescaling after it.
    bool Resize(const QSize& Size) {
        if (Form->size() == Size) {
            return WaitFor([&] { return !Form->FIsResizeEnqueued; }, 20s);
        }
        const int before = Form->FResizeCount;
        Form->resize(Size);
        return WaitFor([&] { return Form->FResizeCount > before && !Form->FIsResizeEnqueued; }, 20s);
    }

    // Opens a window through Open (a modal one runs its own loop meanwhile), measures it at its
    // own size and enlarged as the window was, and closes it (through Close where given).
    void MeasureDialog(const QString& Name, const std::function<void()>& Open,
                       const std::function<void(QWidget*)>& Close = {}) {
        MeasureWindows({{.Name = Name, .Close = Close}}, Open);
    }

    // As MeasureDialog, for the windows Open shows one after the other (each once the one before
    // has closed). The windows are looked for on a timer rather than in a loop of the check's own:
    // what the program does between two windows may run event loops that must end first.
    void MeasureWindows(const std::vector<TWindowStep>& Steps, const std::function<void()>& Open) {
        std::set<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) {
                before.insert(top);
            }
        }
        std::size_t step = 0;
        bool done = false;
        bool busy = false;
        QElapsedTimer waiting;
        waiting.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, Form, [&] {
            if (busy || done) {
                return;
            }
            QWidget* window = NewWindow(before);
            if (!window) {
                if (waiting.elapsed() > 10000) {
                    Notes << QStringLiteral("[%1] %2 did not open (%3)")
                                 .arg(Mode, Steps[step].Name, DescribeWindows());
                    done = true;
                }
                return;
            }
            busy = true;
            MeasureWindow(Steps[step], window);
            busy = false;
            before.insert(window);
            waiting.restart();
            done = ++step == Steps.size();
        });
        poll.start(10);
        Open();
        if (!WaitFor([&] { return done; }, 60s)) {
            Notes << QStringLiteral("[%1] %2 was not measured").arg(Mode, Steps[step].Name);
        }
        poll.stop();
    }

    void MeasureWindow(const TWindowStep& Step, QWidget* dialog) {
        const QString& Name = Step.Name;
        QPointer<QWidget> alive(dialog);
        if (Step.Prepare) {
            Step.Prepare(dialog);
        }
        Settle();
        if (!alive) {
            Notes << QStringLiteral("[%1] %2 closed before it was measured").arg(Mode, Name);
            return;
        }
        std::vector<TFinding> found;
        Measure(dialog, dialog, Name, found);
        Add(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height()), std::move(found));
        // What fills the dialog at its own size is to fill it enlarged as well.
        const QSize designed = dialog->size();
        std::vector<QWidget*> filling;
        for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible() && !w->objectName().isEmpty() &&
                w->geometry().right() >= designed.width() - 3 &&
                w->geometry().bottom() >= designed.height() - 3) {
                filling.push_back(w);
            }
        }
        for (const QSizeF factor :
             {QSizeF(1366.0 / 1016, 768.0 / 529), QSizeF(1920.0 / 1016, 1080.0 / 529)}) {
            const QSize enlarged(int(designed.width() * factor.width()),
                                 int(designed.height() * factor.height()));
            if (dialog->maximumWidth() < enlarged.width() || dialog->maximumHeight() < enlarged.height()) {
                continue;  // a dialog of fixed size
            }
            const auto fills = [&](const QWidget* W) {
                const QRect g = W->geometry();
                return g.right() >= enlarged.width() - 4 * factor.width() - 2 &&
                       g.bottom() >= enlarged.height() - 4 * factor.height() - 2;
            };
            dialog->resize(enlarged);
            WaitFor([&] { return dialog->size() == enlarged; }, 5s);
            // A window that lays its content out once the size has settled shows it again then.
            WaitFor(
                [&] {
                    return std::all_of(filling.begin(), filling.end(),
                                       [&](const QWidget* W) { return W->isVisible() && fills(W); });
                },
                2s);
            Settle();
            if (!alive) {
                Notes << QStringLiteral("[%1] %2 closed while it was measured").arg(Mode, Name);
                return;
            }
            const QString size = QStringLiteral("%1x%2").arg(enlarged.width()).arg(enlarged.height());
            found.clear();
            Measure(dialog, dialog, Name, found);
            for (QWidget* w : filling) {
                const QRect g = w->geometry();
                if (!fills(w)) {
                    found.push_back({Name, w->objectName(), KEmpty,
                                     QStringLiteral("%1 %2 in %3x%4")
                                         .arg(QString::fromLatin1(w->metaObject()->className()), Rect(g))
                                         .arg(enlarged.width())
                                         .arg(enlarged.height())});
                }
            }
            Add(size, std::move(found));
        }
        if (Step.Close) {
            Step.Close(dialog);
        } else if (auto* modal = qobject_cast<QDialog*>(dialog)) {
            modal->reject();
        } else {
            dialog->close();
        }
    }

    // Runs the main window's action Name as its button would, also where OFF-LINE hides it.
    static void Run(const char* Name) {
        TAction* action = OrvexControllerVcl->Action(Name);
        action->setVisible(true);
        action->setEnabled(true);
        action->Execute();
    }

    void MeasureDialogs() {
        const std::pair<const char*, const char*> byAction[] = {
            {"DlgBreaker", "ActDlgBreaker"},
            {"DlgEmulManual", "ActDlgEmulManualMode"},
            {"DlgGasInjClean", "ActDlgCleanGasInj"},
            {"DlgCarInfo", "ActDlgCarInfo"},
            {"DlgConfigBanks", "ActDlgConfigBanks"},
            {"DlgErrorsActions", "ActDlgErrorsActions"},
            {"DlgPredefinedSettings", "ActPredefinedSettingsLoad"},
            {"DlgReadings", "ActReadings"},
            {"DlgReadingsSmall", "ActReadingsSmall"},
            {"DlgRecorder", "ActDlgRecorder"},
            {"DlgRecorderSmall", "ActDlgRecorderSmall"},
            {"DlgRecorderMap", "ActRecorderMap"},
        };
        for (const auto& entry : byAction) {
            const char* action = entry.second;
            MeasureDialog(QString::fromLatin1(entry.first), [action] { Run(action); });
        }
        MeasureDialog(QStringLiteral("DlgRecorderSearch"), [] {
            Run("ActRecorder");
            Run("ActRecorderSearch");
        });
        MeasureDialog(QStringLiteral("DlgEmulationOptions"),
                      [] { EmulViewHelper->EmulOptionsButtonClick(eot1); });
        // The service windows first: the editor dialogs end connected to, then OFF-LINE from, a
        // simulated controller.
        MeasureServiceDialogs();
        MeasureEditorDialogs();
    }

    // Shows the page Name as its button in the ribbon would.
    void ShowPage(const char* Name) {
        ViewSwitcher->ChangeView(QLatin1String(Name), nullptr, true);
        Settle();
    }

    // Clicks the shown button Name (one of the same name may stand on a hidden page).
    void Click(const char* Name) {
        for (auto* button : Form->findChildren<QAbstractButton*>(QLatin1String(Name))) {
            if (button->isVisible()) {
                button->click();
                return;
            }
        }
        Notes << QStringLiteral("[%1] no button %2 is shown").arg(Mode, QLatin1String(Name));
    }

    // The dialogs and tool windows of the configuration and calibration pages, each opened by
    // the button or action a user takes.
    void MeasureEditorDialogs() {
        // The further-injections window over the map page, where its action is offered.
        ShowPage("PageMap");
        MeasureDialog(QStringLiteral("DlgDISubstTimeCorr"), [] { Run("ActDlgSubstractValDI"); });
        // The ranges of the correction map shown first, by its "Ranges..." button.
        ShowPage("PageCorrsMap");
        MeasureDialog(QStringLiteral("DlgMapCorrConfig"), [this] { Click("BtnMapCorrConf"); });
        // The picture window of each choice that has a picture button beside it.
        const std::pair<const char*, const char*> pictures[] = {
            {"PageConfigBasic", "SpBConfPhotoInj"},
            {"PageConfigBasic", "SpBConfPhotoPressureSensor"},
            {"PageConfigDriverPanel", "SpBConfPhotoDriverPanel"},
            {"PageConfigDriverPanel", "SpBConfPhotoGasLev"},
        };
        for (const auto& [page, button] : pictures) {
            ShowPage(page);
            const char* name = button;
            MeasureDialog(QStringLiteral("DlgPicture/%1").arg(QLatin1String(name)),
                          [this, name] { Click(name); });
        }
        MeasureDialog(QStringLiteral("DlgRecorderColors"), [] { Run("ActRecorderSelectColors"); });
        MeasureAutoSetupDialog();
    }

    // The auto-setup dialog follows a procedure that the controller runs, so the program connects
    // to a simulated direct-injection controller in the middle of an auto-setup with calibration
    // and re-attaches to it as on detecting one; the dialog is measured while the procedure runs,
    // closed once it has ended, and the program goes OFF-LINE again.
    void MeasureAutoSetupDialog() {
        TSimControllerRig rig(true);
        // What the program asks after connecting is declined.
        QObject answersOwner;
        QStringList boxes;
        AnswerPlatformDialogs(&answersOwner, boxes, [](const QString&) { return QStringLiteral("No"); });
        bool checked = false;
        TObjectProcedure hook = OrvexControllerVcl->FOnCheckVariablesAfterConnect;
        OrvexControllerVcl->FOnCheckVariablesAfterConnect = [&] {
            if (hook) {
                hook();
            }
            checked = true;
        };
        auto offline = qScopeGuard([&] {
            OrvexControllerVcl->FOnCheckVariablesAfterConnect = hook;
            OrvexControllerVcl->ActGasEcuOfflineExecute(true);
            if (!WaitFor([&] { return !Startup->Manager()->IsApplicationModeActive(); }, 10s)) {
                Notes << QStringLiteral("[%1] the program did not go OFF-LINE").arg(Mode);
            }
            // The next connection (the windows in another language) starts as the first did:
            // nothing read from this controller is offered for saving first.
            Config->Preferences()->StoreAskIfSaveSettings(false);
            Config->Preferences()->StoreAskIfSaveRecorder(false);
        });
        // The numbers of steps, which the program reads on connecting.
        TSimBytes session = rig.tarvo.Bytes(QStringLiteral("TarvoSession"));
        session[12] = 4;  // auto-setup steps
        session[14] = 6;  // calibration steps
        rig.tarvo.SetBytes(QStringLiteral("TarvoSession"), session);
        ConnectToPort(*Startup, rig.sim.PortPath());
        if (!Startup->Manager()->IsApplicationModeActive() ||
            !WaitFor([&] { return checked && NoDialogOpen(); }, 20s)) {
            Notes << QStringLiteral("[%1] not connected to the simulated controller").arg(Mode);
            return;
        }
        rig.tarvo.EnterAutoSetupWithCalibration();
        auto* tarvo = OrvexManager->FindModule<TModuleTarvo>();
        TPageAutoSetup* page = nullptr;
        for (QWidget* widget : QApplication::allWidgets()) {
            page = page ? page : qobject_cast<TPageAutoSetup*>(widget);
        }
        if (!page || !WaitFor([tarvo] { return tarvo->WorkTypeAutoSetupWithCalibrationActive(); }, 10s)) {
            Notes << QStringLiteral("[%1] the simulated auto-setup was not seen").arg(Mode);
            return;
        }
        // What the page does on a detected procedure: it is shown, then continues it.
        Run("ActAutoSetup");
        Settle();
        // The controller then ends the procedure, and the dialog is closed by its button.
        const auto finish = [&rig](QWidget*) {
            TSimBytes status = rig.tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
            status[49] = 0;  // work type: normal
            rig.tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), status);
        };
        MeasureDialog(
            QStringLiteral("DlgAutoSetup"),
            [page] {
                QTimer closer;
                QObject::connect(&closer, &QTimer::timeout, [] {
                    auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget());
                    if (dialog && (dialog->Finished() || dialog->Cancelled()) &&
                        dialog->BtnClose->isVisible()) {
                        dialog->BtnClose->click();
                    }
                });
                closer.start(50);
                page->ActAutoContinue->trigger();
            },
            finish);
    }

    // The connection, Bluetooth, colour, wait and crash-report windows, the message boxes and
    // the splash screen.
    void MeasureServiceDialogs() {
        // The port search: the status names the port tried; cancelled, the program asks whether
        // to try again.
        MeasureWindows({{.Name = QStringLiteral("DlgConnection"),
                         .Prepare =
                             [](QWidget* Window) {
                                 auto* status = Window->findChild<QLabel*>(QStringLiteral("LblStatus"));
                                 WaitFor([status] { return status && status->text().contains(KFtdiName); },
                                         5s);
                             }},
                        {.Name = QStringLiteral("PlatformDialog")}},
                       [] { Run("ActGasEcuConnect"); });
        const auto bluetoothDialog = [this](const std::function<void(TFakeBluetooth&)>& Set,
                                            const std::function<void(QWidget*, TFakeBluetooth&)>& Prepare) {
            IBluetoothLayer* program = BluetoothLayer();
            {
                TFakeBluetooth bluetooth;
                Set(bluetooth);
                MeasureWindows({{.Name = QStringLiteral("DlgBluetoothAdd"),
                                 .Prepare = [&](QWidget* Window) { Prepare(Window, bluetooth); }}},
                               [] { Run("ActAddBluetoothDevice"); });
            }
            SetBluetoothLayer(program);
        };
        // With the adapter off; then on, with what a discovery found listed.
        bluetoothDialog([](TFakeBluetooth& B) { B.PoweredOn = false; }, [](QWidget*, TFakeBluetooth&) {});
        bluetoothDialog(
            [](TFakeBluetooth& B) {
                B.Paired = {{QStringLiteral("OBDII"), QStringLiteral("00:1D:A5:00:12:34")}};
            },
            [](QWidget* Window, TFakeBluetooth& B) {
                QTimer answer;
                AnswerModalDialogs(answer, {QStringLiteral("OK")});
                Window->findChild<QPushButton*>(QStringLiteral("ButtonFindDevices"))->click();
                B.DiscoveryEnd(
                    {{QStringLiteral("OBDII"), QStringLiteral("00:1D:A5:00:12:34")},
                     {QStringLiteral("Gas ECU Bluetooth adapter"), QStringLiteral("98:D3:31:F5:8A:0C")}});
                auto* found = Window->findChild<QWidget*>(QStringLiteral("ComboBoxDevices"));
                WaitFor([&] { return found->isVisible() && QApplication::activeModalWidget() == Window; },
                        5s);
            });
        // Opened from the RGB driver panel's state LED, in the user's colour schema.
        MeasureDialog(QStringLiteral("DlgColorSelect"), [this] {
            Run("ActConfigDriverPanel");
            if (!ViewSwitcher->HasActiveView(QStringLiteral("PageConfigDriverPanel"))) {
                ViewSwitcher->ChangeView(QStringLiteral("PageConfigDriverPanel"), nullptr, true);
            }
            TUIStateTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>()->UIState();
            {
                TVariable::TSectionLock lock("WinLayoutFitE2ETest");
                tarvo->FDriverPanelType->SetIntValue(4);
                tarvo->FPanelRgbColorSchema->SetIntValue(1);
            }
            Binder->ProcessBindingEvents(QString());
            Form->findChild<QTabWidget*>(QStringLiteral("GrBPanelConfOptions"))->setCurrentIndex(1);
            Settle();
            if (auto* led = Form->findChild<QWidget*>(QStringLiteral("Ulvo7RgbLblLedStateColor"))) {
                const QPointF at(led->width() / 2.0, led->height() / 2.0);
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent click(type, at, led->mapToGlobal(at), Qt::LeftButton,
                                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                      Qt::NoModifier);
                    QApplication::sendEvent(led, &click);
                }
            }
        });
        // Work queued behind the wait dialog reports its status until the dialog is asked to close.
        MeasureWindows({{.Name = QStringLiteral("DlgWait"),
                         .Close = [](QWidget*) { OrvexControllerVcl->RequestWaitDialogClose(); }}},
                       [this] {
                           QTimer::singleShot(0, Form, [] {
                               OrvexControllerVcl->SetWaitDialogStatus(
                                   QStringLiteral("On-line updater\r\nDownloading update file..."));
                               OrvexControllerVcl->WaitForWaitDialogClose();
                           });
                           OrvexControllerVcl->ShowWaitDialog([](QObject*) {}, [] { return 40; });
                       });
        // An exception that escapes a handler into the event loop.
        MeasureDialog(QStringLiteral("ExceptionDialogMail"), [this] {
            QTimer::singleShot(
                0, Form, [] { throw EProgrammingError(QStringLiteral("Variable not assigned to Tarvo")); });
        });
        // As the start shows it, watching no window (the main one has long been painted).
        const auto mainForm = TBaseSplashScreen::MainFormProvider;
        InstallEditionSplashScreen();
        TBaseSplashScreen::MainFormProvider = [] { return nullptr; };
        MeasureWindows({{.Name = QStringLiteral("SplashScreen"),
                         .Close = [](QWidget*) { TBaseSplashScreen::HideSplashScreen(); }}},
                       [] { VclCommon->ShowSplashScreen(); });
        TBaseSplashScreen::MainFormProvider = mainForm;
    }

    // Switches the program's language through its own action (the catalogues built beside it).
    void UseLanguage(const char* Language) {
        Common->GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_LOCALE_DIR));
        const bool russian = qstrcmp(Language, "ru") == 0;
        Run(russian ? "ActLanguageRussian" : "ActLanguageEnglish");
        Settle();
        Mode = QStringLiteral("%1 %2").arg(Debug ? QStringLiteral("debug") : QStringLiteral("normal"),
                                           QLatin1String(Language));
    }

    static void Click(QWidget* W, const QPoint& At) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, QPointF(At), QPointF(W->mapToGlobal(At)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(W, &click);
        }
    }

    // Whether tab Index of the ribbon shows whole: inside the pager, right of the menu button and
    // under none of the pager's other controls (its scroll arrows).
    static bool TabInView(TAdvToolBarPager* Pager, int Index) {
        const QRect tab = Pager->TabRect(Index);
        if (tab.isEmpty() || !Pager->rect().contains(tab)) {
            return false;
        }
        for (QWidget* w : Pager->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<TAdvPage*>(w) && w->isVisible() && w->geometry().intersects(tab)) {
                return false;
            }
        }
        return true;
    }

    // Brings tab Index into view by the pager's scroll arrows, as a user would; false when no
    // click does.
    static bool BringTabIntoView(TAdvToolBarPager* Pager, int Index) {
        for (const char* arrow : {"BtnTabsScrollRight", "BtnTabsScrollLeft"}) {
            for (int clicks = 0; !TabInView(Pager, Index) && clicks <= Pager->PageCount(); ++clicks) {
                auto* button = Pager->findChild<QAbstractButton*>(QLatin1String(arrow));
                if (!button || !button->isVisible() || !button->isEnabled()) {
                    break;
                }
                button->click();
            }
        }
        return TabInView(Pager, Index);
    }

    // Every tab of the ribbon chosen by a click in turn: what of the ribbon shows is measured, and
    // each tool bar folded to its compact form is opened by a click and measured as it shows.
    void MeasureRibbon(const QString& Size) {
        TAdvToolBarPager* pager = Form->MainPager();
        auto* ribbon = Form->findChild<QWidget*>(QStringLiteral("MainPanelPager"));
        std::vector<TFinding> found;
        for (int i = 0; i < pager->PageCount(); ++i) {
            TAdvPage* page = pager->Pages(i);
            if (!page->TabVisible()) {
                continue;
            }
            const QString where = QStringLiteral("Ribbon/") + page->objectName();
            if (!BringTabIntoView(pager, i)) {
                found.push_back({where, page->objectName(), KReach,
                                 QStringLiteral("tab \"%1\" at %2 in %3 %4x%5")
                                     .arg(page->Caption(), Rect(pager->TabRect(i)), pager->objectName())
                                     .arg(pager->width())
                                     .arg(pager->height())});
                continue;
            }
            Click(pager, pager->TabRect(i).center());
            Settle();
            if (pager->ActivePageIndex() != i) {
                Notes << QStringLiteral("[%1 %2] the ribbon tab %3 was not chosen")
                             .arg(Mode, Size, page->objectName());
                continue;
            }
            Measure(ribbon, ribbon, where, found);
            for (TAdvToolBar* bar : page->ToolBars()) {
                if (bar->isHidden() || !bar->Compact()) {
                    continue;
                }
                Click(bar, bar->rect().center());
                Settle();
                QWidget* window = bar->CompactWindow();
                if (!window || !window->isVisible()) {
                    Notes << QStringLiteral("[%1 %2] the folded tool bar %3 did not open")
                                 .arg(Mode, Size, bar->objectName());
                    continue;
                }
                Measure(window, window, where + QLatin1Char('/') + bar->objectName(), found);
                window->hide();
                Settle();
            }
        }
        Add(Size, std::move(found));
    }

    // The driver-panel page lays itself out by the panel model: the square switch, the round one
    // and the RGB model (with its own tab) are measured in turn; the RGB model stays.
    void MeasureDriverPanelModels(QWidget* Notebook, QWidget* Contents, const QString& Size) {
        TUIStateTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>()->UIState();
        for (const int model : {1, 2, 4}) {
            {
                TVariable::TSectionLock lock("WinLayoutFitE2ETest");
                tarvo->FDriverPanelType->SetIntValue(model);
            }
            Binder->ProcessBindingEvents(QString());
            Settle();
            std::vector<TFinding> found;
            MeasureTabs(Notebook, Contents, QStringLiteral("PageConfigDriverPanel"), found);
            Add(Size, std::move(found));
        }
    }

    void MeasurePages(const QString& Size) {
        auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
        QWidget* notebook = Form->MainNotebook();
        const auto pages = SwitcherPages();
        for (const auto& [name, view, contents] : pages) {
            switcher->ChangeView(name, nullptr, true);
            Settle();
            if (!contents->isVisible()) {
                if (!Debug && name.startsWith(QLatin1String("PageDebug"))) {
                    continue;  // debug mode's pages
                }
                Notes << QStringLiteral("[%1 %2] %3 was not shown").arg(Mode, Size, name);
                continue;
            }
            auto* split = qobject_cast<TSplitView*>(view);
            if (!split && name == QLatin1String("PageConfigDriverPanel")) {
                MeasureDriverPanelModels(notebook, contents, Size);
                continue;
            }
            if (!split) {
                std::vector<TFinding> found;
                MeasureTabs(notebook, contents, name, found);
                Add(Size, std::move(found));
                continue;
            }
            // The top view once, then each sub-view on the notebook below the splitter.
            std::vector<TFinding> found;
            MeasureTabs(notebook, split->PnlSplitViewTop(), name, found);
            Add(Size, std::move(found));
            TRWNotebook* below = split->Notebook();
            const int shown = below->PageIndex();
            for (int i = 0; i < below->PageCount(); ++i) {
                below->SetPageIndex(i);
                Settle();
                found.clear();
                MeasureTabs(notebook, below->Page(i), name + QLatin1Char('/') + below->Page(i)->Caption(),
                            found);
                Add(Size, std::move(found));
            }
            below->SetPageIndex(shown);
        }
    }
};

// Output 1 on ECW and output 2 on EOC, so that the emulation output pages show their
// characteristic editors; the debug values at their widest (five digits of a 16-bit word).
void ShowEveryEditorAtItsWidest() {
    auto* module = OrvexManager->FindModule<TModuleEmul>();
    TVariable::TSectionLock lock("WinLayoutFitE2ETest");
    module->SelectEmulation1(EMU_Out1_ECW);
    module->SelectEcwType(ECW_MANUAL);
    module->SelectEmulation2(EMU_Out2_EOC);
    module->SelectEocType(EOC_MANUAL);
    TUIStateTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>()->UIState();
    for (const auto* table : {&tarvo->FDebug16bValuesTab1, &tarvo->FDebug16bValuesTab2}) {
        for (TWordVariable* value : *table) {
            value->SetIntValue(65535);
        }
    }
}

// Runs the program (in debug mode with Debug) and collects the findings at the three sizes.
TLayoutRun RunLayoutCheck(bool Debug, std::set<const TKnown*>& Matched) {
    TOrvexApplication& app = TestApplication("WinLayoutFitE2ETest");
    TLayoutRun run;
    run.Debug = Debug;
    run.Mode = Debug ? QStringLiteral("debug") : QStringLiteral("normal");
    run.Matched = &Matched;
    TSimulatedController silent;
    // The machine's serial ports: one controller that never answers, listed often enough that a
    // search over them outlasts the check, under the name an FTDI adapter's port has.
    auto* startup = new TSimPortStartup;
    startup->Port = silent.PortPath();
    startup->Name = QStringLiteral("ttyUSB0 - ") + KFtdiName;
    startup->Listed = 200;
    run.Startup = startup;
    startup->SetDebugModeRequested(Debug);
    // The build tree is no complete installation: what the start asks or warns about is answered,
    // so that the program goes on.
    QTimer answer;
    AnswerModalDialogs(answer);
    const auto scenario = [&] {
        answer.stop();
        ShowEveryEditorAtItsWidest();
        auto close = qScopeGuard([&] { KeepClosing(run.Form); });
        const auto measure = [&](std::initializer_list<QSize> Sizes, bool Dialogs) {
            for (const QSize size : Sizes) {
                const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
                if (!run.Resize(size)) {
                    run.Notes << QStringLiteral("[%1 %2] the window was not rescaled").arg(run.Mode, name);
                    continue;
                }
                run.MeasureRibbon(name);
                run.MeasurePages(name);
            }
            if (Dialogs) {
                run.Resize(QSize(1016, 529));
                run.MeasureDialogs();
            }
        };
        run.UseLanguage("en");
        measure({QSize(1016, 529), QSize(1366, 768), QSize(1920, 1080)}, true);
        // Russian shares the work between the modes: the normal mode's ribbon and pages at the
        // designed size and maximised, and its windows; the debug mode's ribbon and pages (its
        // own among them) at the designed size.
        run.UseLanguage("ru");
        if (Debug) {
            measure({QSize(1016, 529)}, false);
        } else {
            measure({QSize(1016, 529), QSize(1366, 768)}, true);
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        run.Form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    return run;
}

void Report(const TLayoutRun& Run) {
    EXPECT_TRUE(Run.Notes.isEmpty()) << Run.Notes.join(QLatin1Char('\n')).toStdString();
    QStringList lines;
    for (const TFinding& f : Run.Findings) {
        lines << QStringLiteral("%1: %2 %3: %4").arg(f.Where, f.Control, QLatin1String(f.Kind), f.Detail);
    }
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " findings:\n"
                                 << lines.join(QLatin1Char('\n')).toStdString();
}

// Both modes in one test, so that a listed finding found in neither is told to leave the list.
TEST(LayoutFitE2E, EveryPageAndDialogShowsAndReadsItsControls) {
    std::set<const TKnown*> matched;
    Report(RunLayoutCheck(false, matched));
    Report(RunLayoutCheck(true, matched));
    QStringList gone;
    for (const TKnown& entry : NotYetMended) {
        if (!matched.count(&entry)) {
            gone << QStringLiteral("%1: %2 %3 (%4)")
                        .arg(QString::fromUtf8(entry.Where), QString::fromUtf8(entry.Control),
                             QLatin1String(entry.Kind), QString::fromUtf8(entry.Reason));
        }
    }
    EXPECT_TRUE(gone.isEmpty()) << "mended: take these off the list of findings not yet mended:\n"
                                << gone.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
