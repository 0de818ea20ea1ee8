/*
 * Turns a hint's mini-HTML into Qt rich text and shows it in a frameless tool-tip window. The
 * application-wide event filter catches each ToolTip event and walks up from the widget under the
 * mouse to the first one with a tool tip. ActivateHint converts that text with HintToHtml, and the
 * window's SetHtml lays it out and sizes itself. The window is then placed below the pointer, kept
 * on the screen, and a single-shot timer is started that hides it. A Leave of the hinted control,
 * or any mouse press, key press or wheel event, hides it sooner.
 */
#include "HTMLHint.h"

#include "AdvStyler.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <functional>

// The window that shows one hint: the text laid out by a QTextDocument at the owner's width limit.
class THTMLHintWindow : public QWidget {
public:
    // The window has no Qt parent and the ToolTip flag, so it floats above other windows.
    // WA_ShowWithoutActivating leaves the keyboard focus where it was.
    explicit THTMLHintWindow(THTMLHint* Owner)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), FOwner(Owner) {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

    // With text width -1, idealWidth is the unwrapped width. Wider text wraps at the limit;
    // narrower text gets exactly its width plus one pixel. With MaxWidth 320 and margins of 4, the
    // limit is 320-8-2 = 310, so a 500-pixel line wraps at 310 and the window is 310+8+2 = 320
    // wide.
    void SetHtml(const QString& Html) {
        FHtml = Html;
        // The font and margin are set before setHtml so the layout is measured with the tool-tip
        // font.
        FDocument.setDefaultFont(QApplication::font("QToolTip"));
        FDocument.setDocumentMargin(0);
        FDocument.setHtml(Html);
        // A body background replaces the hint's gradient (Qt draws none for the body itself).
        static const QRegularExpression body(QStringLiteral("<body\\b[^>]*background-color:\\s*([#\\w]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = body.match(Html);
        // A captured name QColor cannot parse gives an invalid colour, and the gradient is painted
        // instead.
        FBodyColor = m.hasMatch() ? QColor(m.captured(1)) : QColor();
        FDocument.setTextWidth(-1);
        // The floor of 40 keeps a very small MaxWidth from leaving no room for text.
        const int limit = std::max(40, FOwner->MaxWidth - 2 * FOwner->HintMarginX - 2);
        if (FDocument.idealWidth() > limit) {
            FDocument.setTextWidth(limit);
        } else {
            FDocument.setTextWidth(FDocument.idealWidth() + 1);
        }
        resize(int(FDocument.textWidth()) + 2 * FOwner->HintMarginX + 2,
               int(FDocument.size().height()) + 2 * FOwner->HintMarginY + 2);
        update();
    }
    const QString& Html() const { return FHtml; }

protected:
    // The gradient runs from Color at the top to ColorTo at the bottom; ColorTo set to clNone
    // gives a flat Color. The frame rect is shrunk by one pixel so the pen stays inside, and the
    // text is shifted past the margin and the frame.
    void paintEvent(QPaintEvent* /*Event*/) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, StyleColor(FOwner->Color));
        g.setColorAt(1, StyleColor(FOwner->ColorTo == clNone ? FOwner->Color : FOwner->ColorTo));
        if (FBodyColor.isValid()) {
            p.fillRect(rect(), FBodyColor);
        } else {
            p.fillRect(rect(), g);
        }
        p.setPen(StyleColor(FOwner->ShadowColor));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.translate(FOwner->HintMarginX + 1, FOwner->HintMarginY + 1);
        FDocument.drawContents(&p);
    }

private:
    THTMLHint* FOwner;
    QTextDocument FDocument;
    QString FHtml;
    QColor FBodyColor;
};

// The window gets this object only as its owner pointer, not as a Qt parent, so the destructor
// deletes it. The timer is a child. The filter is installed only once an application object
// exists.
THTMLHint::THTMLHint(QObject* AOwner)
    : QObject(AOwner), FWindow(new THTMLHintWindow(this)), FHideTimer(new QTimer(this)) {
    FHideTimer->setSingleShot(true);
    connect(FHideTimer, &QTimer::timeout, this, &THTMLHint::HideHint);
    if (qApp) {
        qApp->installEventFilter(this);
    }
}

THTMLHint::~THTMLHint() {
    delete FWindow;
}

// The lookup is case-insensitive through the lower-cased key. Each value goes through StyleColor
// before naming, so system colours give the current style's colour.
QString THTMLHint::VclColorNameToHtml(const QString& Name) {
    static const QHash<QString, TColor> names = {
        {QStringLiteral("clblack"), clBlack},       {QStringLiteral("clmaroon"), clMaroon},
        {QStringLiteral("clgreen"), clGreen},       {QStringLiteral("clolive"), clOlive},
        {QStringLiteral("clnavy"), clNavy},         {QStringLiteral("clpurple"), clPurple},
        {QStringLiteral("clteal"), clTeal},         {QStringLiteral("clgray"), clGray},
        {QStringLiteral("clsilver"), clSilver},     {QStringLiteral("clred"), clRed},
        {QStringLiteral("cllime"), clLime},         {QStringLiteral("clyellow"), clYellow},
        {QStringLiteral("clblue"), clBlue},         {QStringLiteral("clfuchsia"), clFuchsia},
        {QStringLiteral("claqua"), clAqua},         {QStringLiteral("clwhite"), clWhite},
        {QStringLiteral("clmoneygreen"), 0xC0DCC0}, {QStringLiteral("clskyblue"), 0xF0CAA6},
        {QStringLiteral("clcream"), 0xF0FBFF},      {QStringLiteral("clmedgray"), 0xA4A0A0},
        {QStringLiteral("clltgray"), 0xC0C0C0},     {QStringLiteral("cldkgray"), 0x808080},
        {QStringLiteral("clwindow"), clWindow},     {QStringLiteral("clwindowtext"), clWindowText},
        {QStringLiteral("clbtnface"), clBtnFace},   {QStringLiteral("clbtntext"), clBtnText},
        {QStringLiteral("clinfobk"), clInfoBk},     {QStringLiteral("clhighlight"), clHighlight},
        {QStringLiteral("clgraytext"), clGrayText}, {QStringLiteral("clhighlighttext"), clHighlightText},
    };
    const auto it = names.constFind(Name.toLower());
    return it == names.cend() ? QString() : StyleColor(*it).name();
}

namespace {

// Replaces every match of Re in Text by what Replace makes of it.
QString ReplaceEach(const QString& Text, const QRegularExpression& Re,
                    const std::function<QString(const QRegularExpressionMatch&)>& Replace) {
    // Unmatched stretches are copied verbatim, so a text with no match comes back unchanged.
    QString out;
    qsizetype last = 0;
    for (auto it = Re.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += Text.mid(last, m.capturedStart() - last);
        out += Replace(m);
        last = m.capturedEnd();
    }
    return out + Text.mid(last);
}

// A <p>, <font> or <body> tag with the attributes Qt does not know turned into one style
// attribute: font sizes in points, paragraph indents in pixels, paragraph and body backgrounds.
QString RewriteTag(const QRegularExpressionMatch& Tag) {
    // A value is either double-quoted or runs up to whitespace or ">".
    static const QRegularExpression attribute(QStringLiteral("([A-Za-z-]+)\\s*=\\s*(\"[^\"]*\"|[^\\s>]+)"));
    const QString name = Tag.captured(1);
    const QString kind = name.toLower();
    QStringList kept;
    QStringList style;
    for (auto it = attribute.globalMatch(Tag.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch a = it.next();
        const QString key = a.captured(1).toLower();
        QString value = a.captured(2);
        if (value.startsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        }
        // For example, <font size=3 color="#ff0000"> becomes <font color="#ff0000"
        // style="font-size:3pt">. A bgcolor on a font stays an attribute, and an existing style
        // value is merged into the one style attribute.
        if (kind == QStringLiteral("font") && key == QStringLiteral("size")) {
            style << QStringLiteral("font-size:%1pt").arg(value);
        } else if (kind == QStringLiteral("p") && key == QStringLiteral("indent")) {
            style << QStringLiteral("margin-left:%1px").arg(value);
        } else if (kind != QStringLiteral("font") && key == QStringLiteral("bgcolor")) {
            style << QStringLiteral("background-color:%1").arg(value);
        } else if (key == QStringLiteral("style")) {
            style << value;
        } else {
            // Kept attributes keep their name's case and are always written double-quoted.
            kept << QStringLiteral("%1=\"%2\"").arg(a.captured(1), value);
        }
    }
    if (!style.isEmpty()) {
        kept << QStringLiteral("style=\"%1\"").arg(style.join(QStringLiteral("; ")));
    }
    return QLatin1Char('<') + name +
           (kept.isEmpty() ? QString() : QLatin1Char(' ') + kept.join(QLatin1Char(' '))) + QLatin1Char('>');
}

}  // namespace

// The text counts as mini-HTML only when something like "<tag ...>" appears. "x<y" without a
// closing ">" stays plain and is escaped to "x&lt;y".
QString THTMLHint::HintToHtml(const QString& Hint) {
    static const QRegularExpression tagLike(QStringLiteral("<\\s*/?\\s*[A-Za-z][^>]*>"));
    if (!tagLike.match(Hint).hasMatch()) {
        QString plain = Hint.toHtmlEscaped();
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
            .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        return plain;
    }
    // Colour attributes that name a VCL colour.
    static const QRegularExpression colorAttr(QStringLiteral("((?:bg)?color\\s*=\\s*)\"?(cl[A-Za-z]+)\"?"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Quotes around the name are optional, and the replacement is always quoted. An unknown name
    // leaves the whole match as it was.
    QString html = ReplaceEach(Hint, colorAttr, [](const QRegularExpressionMatch& M) {
        const QString color = VclColorNameToHtml(M.captured(2));
        return color.isEmpty() ? M.captured(0) : M.captured(1) + QLatin1Char('"') + color + QLatin1Char('"');
    });
    static const QRegularExpression styledTag(QStringLiteral("<(p|font|body)\\b([^>]*)>"),
                                              QRegularExpression::CaseInsensitiveOption);
    // This runs after the colour pass, so a bgcolor moved into a style is already "#rrggbb".
    html = ReplaceEach(html, styledTag, RewriteTag);
    // Line breaks beside paragraphs, rules and the body only space the source text; a break that
    // ends a paragraph adds nothing either. Every other line break is one.
    static const QRegularExpression beforeBlock(
        QStringLiteral("(?:\\r?\\n)+\\s*(?=<\\s*/?\\s*(?:p|hr|body|div|ul|ol|li|table|tr)\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression afterBlock(
        QStringLiteral("(<\\s*(?:/p|hr|/?body|/div|/ul|/ol|/li|/table|/tr)\\b[^>]*>)\\s*(?:\\r?\\n\\s*)+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression breakEndingParagraph(QStringLiteral("<br\\s*/?>\\s*(?=</p>)"),
                                                         QRegularExpression::CaseInsensitiveOption);
    // Spacing line breaks next to block tags and a <br> before </p> go first. Only then do the
    // remaining line breaks become <br>; in the other order, the layout line breaks of the source
    // would show as blank lines. afterBlock keeps the tag itself through \1.
    html.replace(beforeBlock, QString());
    html.replace(afterBlock, QStringLiteral("\\1"));
    html.replace(breakEndingParagraph, QString());
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

void THTMLHint::ActivateHint(QWidget* Control) {
    ActivateHint(Control, QCursor::pos());
}

void THTMLHint::ActivateHint(QWidget* Control, const QPoint& GlobalPos) {
    // A missing control or an empty tool tip only hides any hint showing now.
    if (!Control || Control->toolTip().isEmpty()) {
        HideHint();
        return;
    }
    // OnShowHint may change the timeout. A value of zero or less still starts the timer at 1 ms,
    // so the hint hides almost at once.
    int timeout = HideTimeout;
    if (OnShowHint) {
        OnShowHint(Control, timeout);
    }
    // FControl is a QPointer, so it reads null if the control is destroyed while its hint shows.
    FControl = Control;
    FWindow->SetHtml(HintToHtml(Control->toolTip()));
    QPoint pos = GlobalPos + QPoint(2, 18);  // below the mouse pointer
    if (const QScreen* screen = QGuiApplication::screenAt(GlobalPos)) {
        const QRect avail = screen->availableGeometry();
        // x is clamped so the right edge stays on the screen, and a window wider than the screen
        // sits at its left edge. When the bottom would overflow, the window flips above the
        // pointer with a 4-pixel gap.
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - FWindow->width())));
        if (pos.y() + FWindow->height() > avail.bottom()) {
            pos.setY(GlobalPos.y() - FWindow->height() - 4);
        }
    }
    FWindow->move(pos);
    FWindow->show();
    FWindow->raise();
    FHideTimer->start(std::max(1, timeout));
}

// This is also the timer's slot, so a timeout clears FControl too.
void THTMLHint::HideHint() {
    FHideTimer->stop();
    FWindow->hide();
    FControl = nullptr;
}

bool THTMLHint::IsHintVisible() const {
    return FWindow->isVisible();
}

// Hidden gives an empty string even though the window still holds the last HTML.
QString THTMLHint::ShownHtml() const {
    return IsHintVisible() ? FWindow->Html() : QString();
}

QSize THTMLHint::HintSize() const {
    return IsHintVisible() ? FWindow->size() : QSize();
}

// Consuming a handled ToolTip by returning true keeps Qt's own tool tip from showing. Without a
// hint in the chain, the event goes on to the widget so item views, tab bars and menus can show
// their items' tips. Leave only matters for the hinted control; presses, keys and wheel hide the
// hint anywhere.
bool THTMLHint::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
        case QEvent::ToolTip: {
            auto* w = qobject_cast<QWidget*>(Watched);
            if (!w) {
                break;
            }
            // The widget under the mouse may have no hint of its own; its parents' hint shows then.
            while (w && w->toolTip().isEmpty() && !w->isWindow()) {
                w = w->parentWidget();
            }
            if (w && !w->toolTip().isEmpty()) {
                ActivateHint(w, static_cast<QHelpEvent*>(Event)->globalPos());
                return true;
            }
            // No hint of a widget: item views, tab bars and menus answer with their items' own.
            HideHint();
            break;
        }
        case QEvent::Leave:
            if (Watched == FControl) {
                HideHint();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            if (IsHintVisible()) {
                HideHint();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(Watched, Event);
}
