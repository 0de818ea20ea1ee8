/*
 * Provides a frameless call-out window whose geometry is computed by UpdateLayout. The header
 * label and optional close button share a top row and the hosted control sits below them, with 6
 * px margins plus arrow room on the arrow's side; the window is then resized to fit. Every setter
 * that changes content or the arrow reruns that layout. PopupAt lays out, moves the window so
 * ArrowTip lands on the global point, optionally fades it in through a windowOpacity animation,
 * and shows it. paintEvent shrinks the rounded body by the arrow size on that side and unites it
 * with a triangle reaching out to ArrowTip.
 */
#include "AdvSmoothPopup.h"

#include "AdvStyler.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int Margin = 6;
constexpr int FadeInMs = 150;
}  // namespace

TAdvSmoothPopup::TAdvSmoothPopup(QWidget* AParent)
    : QFrame(AParent, Qt::Popup | Qt::FramelessWindowHint), FHeader(new QLabel(this)) {
    // Keeps everything outside the painted body and arrow see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    FHeader->hide();
}

void TAdvSmoothPopup::SetControl(QWidget* Value) {
    FControl = Value;
    if (Value) {
        // Reparenting hides a widget in Qt, hence the explicit show.
        Value->setParent(this);
        Value->show();
    }
    UpdateLayout();
}

QString TAdvSmoothPopup::HeaderCaption() const {
    return FHeader->text();
}

void TAdvSmoothPopup::SetHeaderCaption(const QString& Value) {
    FHeader->setText(Value);
    // An empty caption hides the header; UpdateLayout also skips the header by checking its text.
    FHeader->setVisible(!Value.isEmpty());
    UpdateLayout();
}

void TAdvSmoothPopup::SetCloseButtonCaption(const QString& Value) {
    if (Value.isEmpty()) {
        // The pointer is reset so UpdateLayout and CloseButton() see no button; calling this again
        // with an empty caption is harmless.
        delete FCloseButton;
        FCloseButton = nullptr;
    } else {
        if (!FCloseButton) {
            FCloseButton = new QToolButton(this);
            FCloseButton->setObjectName(QStringLiteral("BtnClose"));
            FCloseButton->setAutoRaise(true);
            FCloseButton->setCursor(Qt::PointingHandCursor);
            // The connection is made only when the button is created, so changing its caption
            // repeatedly never stacks duplicate slots.
            connect(FCloseButton, &QToolButton::clicked, this, &TAdvSmoothPopup::ClosePopup);
        }
        FCloseButton->setText(Value);
        FCloseButton->show();
    }
    UpdateLayout();
}

void TAdvSmoothPopup::SetStayOnTop(bool Value) {
    if (Value == FStayOnTop) {
        return;
    }
    FStayOnTop = Value;
    const bool open = isVisible();
    // setWindowFlags hides a visible window, hence the saved visibility and the show() afterwards.
    // The Tool flags replace Popup, so the window no longer closes on an outside click.
    setWindowFlags(Value ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                         : Qt::Popup | Qt::FramelessWindowHint);
    if (open) {
        show();
    }
}

void TAdvSmoothPopup::SetArrow(TArrowSide Side, double Position) {
    FArrowSide = Side;
    // For example, 1.4 becomes 1.0 and -0.2 becomes 0.0.
    FArrowPosition = std::clamp(Position, 0.0, 1.0);
    UpdateLayout();
}

int TAdvSmoothPopup::ArrowSize() const {
    // Scales with the font: a font height of 18 gives 12 px, while a height of 9 gives 6, raised
    // to the 8 px minimum.
    return FArrowSide == asNone ? 0 : std::max(8, fontMetrics().height() * 2 / 3);
}

void TAdvSmoothPopup::UpdateLayout() {
    const int arrow = ArrowSize();
    const int left = Margin + (FArrowSide == asLeft ? arrow : 0);
    int top = Margin + (FArrowSide == asTop ? arrow : 0);
    int contentWidth = 0;
    int headerHeight = 0;
    if (!FHeader->text().isEmpty()) {
        QFont bold = font();  // follows the pop-up's font, so scaling it scales the header
        bold.setBold(true);
        FHeader->setFont(bold);
        // Fits the label to its caption in the bold font just set.
        FHeader->adjustSize();
        FHeader->move(left, top);
        headerHeight = FHeader->height();
        contentWidth = FHeader->width();
    }
    if (FCloseButton) {
        FCloseButton->setFont(font());
        FCloseButton->adjustSize();
        headerHeight = std::max(headerHeight, FCloseButton->height());
        // The button shares the header row, so its width plus a margin adds to that row's width.
        contentWidth += FCloseButton->width() + Margin;
    }
    if (headerHeight > 0) {
        // A 2 px gap separates the header row from the control.
        top += headerHeight + 2;
    }
    int contentHeight = top;
    if (FControl) {
        QSize size = FControl->size();
        // A control not yet sized takes its sizeHint, if that is valid.
        if (size.isEmpty() && FControl->sizeHint().isValid()) {
            size = FControl->sizeHint();
        }
        FControl->setGeometry(left, top, size.width(), size.height());
        contentWidth = std::max(contentWidth, size.width());
        contentHeight = top + size.height();
    }
    // For example, with no arrow, a 100 px header and no control, the width is 6 + 100 + 6 = 112.
    resize(left + contentWidth + Margin + (FArrowSide == asRight ? arrow : 0),
           contentHeight + Margin + (FArrowSide == asBottom ? arrow : 0));
    if (FCloseButton) {
        // The button is right-aligned to the content width computed above, at the top of the
        // header row.
        FCloseButton->move(left + contentWidth - FCloseButton->width(),
                           Margin + (FArrowSide == asTop ? arrow : 0));
    }
    update();
}

QPoint TAdvSmoothPopup::ArrowTip() const {
    const int w = width() - 1;
    const int h = height() - 1;
    const int arrow = ArrowSize();
    // The arrow runs along the body's side, clear of its rounded corners.
    auto along = [&](int length) { return arrow + int(FArrowPosition * std::max(0, length - 2 * arrow)); };
    switch (FArrowSide) {
        case asLeft:
            return {0, along(h)};
        case asRight:
            return {w, along(h)};
        case asTop:
            return {along(w), 0};
        case asBottom:
            return {along(w), h};
        case asNone:
            break;
    }
    // Without an arrow the tip is (0, 0), so PopupAt puts the top left corner on the point.
    return {0, 0};
}

void TAdvSmoothPopup::PopupAt(const QPoint& GlobalTip) {
    UpdateLayout();
    move(GlobalTip - ArrowTip());
    if (Animation) {
        if (!FFadeIn) {
            // Created once with the pop-up as its parent and reused on every opening.
            FFadeIn = new QPropertyAnimation(this, "windowOpacity", this);
            FFadeIn->setDuration(FadeInMs);
            FFadeIn->setStartValue(0.0);
            FFadeIn->setEndValue(1.0);
        }
        // Zero opacity is set before show() so the window never flashes at full strength before
        // the fade starts.
        setWindowOpacity(0.0);
        FFadeIn->start();
    } else {
        // A fade still running would otherwise push opacity back below 1.0.
        if (FFadeIn) {
            FFadeIn->stop();
        }
        setWindowOpacity(1.0);
    }
    show();
    raise();
}

void TAdvSmoothPopup::PopupAtControl(QWidget* Control, TPopupDirection Direction) {
    if (!Control) {
        return;
    }
    // The arrow points down at the control's upper corner on the side the pop-up grows from.
    const QPoint topLeft = Control->mapToGlobal(QPoint(0, 0));
    // pdTopRight puts the tip at the control's top left pixel with the arrow at the start of the
    // bottom side, so the body extends to the right; the other direction uses the top right pixel
    // (width - 1) and the far end of the side.
    if (Direction == pdTopRight) {
        SetArrow(asBottom, 0.0);
        PopupAt(topLeft);
    } else {
        SetArrow(asBottom, 1.0);
        PopupAt(topLeft + QPoint(Control->width() - 1, 0));
    }
}

void TAdvSmoothPopup::ClosePopup() {
    hide();
}

void TAdvSmoothPopup::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int arrow = ArrowSize();
    // The half-pixel inset puts the 1 px outline on pixel centres so antialiasing does not blur
    // it.
    QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (FArrowSide) {
        case asLeft:
            body.setLeft(body.left() + arrow);
            break;
        case asRight:
            body.setRight(body.right() - arrow);
            break;
        case asTop:
            body.setTop(body.top() + arrow);
            break;
        case asBottom:
            body.setBottom(body.bottom() - arrow);
            break;
        case asNone:
            break;
    }
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    if (FArrowSide != asNone) {
        const QPointF tip = ArrowTip();
        QPainterPath tri;
        // The triangle's base is 1.4 × arrow wide, for example 16.8 px for a 12 px arrow.
        const qreal half = arrow * 0.7;
        tri.moveTo(tip);
        if (FArrowSide == asLeft || FArrowSide == asRight) {
            // The base sits 1 px inside the body so the union leaves no gap at the seam.
            const qreal x = FArrowSide == asLeft ? body.left() + 1 : body.right() - 1;
            tri.lineTo(x, tip.y() - half);
            tri.lineTo(x, tip.y() + half);
        } else {
            const qreal y = FArrowSide == asTop ? body.top() + 1 : body.bottom() - 1;
            tri.lineTo(tip.x() - half, y);
            tri.lineTo(tip.x() + half, y);
        }
        tri.closeSubpath();
        // The union yields one outline, so the border runs around body and arrow without a line
        // across the arrow's base.
        path = path.united(tri);
    }
    p.setPen(StyleColor(BorderColor));
    p.setBrush(StyleColor(Color));
    p.drawPath(path);
}
