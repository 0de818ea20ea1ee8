#pragma once
// Status controls: TAdvSmoothStatusIndicator (a round or pill-shaped lamp with a caption, a fill
// colour and a caption colour; its hint is the widget's tool tip, its cursor the widget's cursor),
// TAdvSmoothMultiStatusIndicator (the same lamp whose fill follows a numeric status through a table
// of colours; -1 is no status) and TAdvCircularProgress (a ring of segments that turns while it is
// visible). They paint from their own size and font. Main thread only.

#include "Lib.Rtl.h"

#include <QWidget>
#include <functional>
#include <vector>

class QTimer;

class TAdvSmoothStatusIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int FillColor READ FillColor WRITE SetFillColor)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
public:
    explicit TAdvSmoothStatusIndicator(QWidget* AParent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    // clNone: the lamp is not drawn (its parent shows through), only the caption.
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor Value);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);

    // A release of the left button over the indicator.
    std::function<void(TAdvSmoothStatusIndicator* Sender)> OnClick;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    QString FCaption;
    TColor FFillColor = clGreen;
    TColor FFontColor = clBlack;
};

class TAdvSmoothMultiStatusIndicator : public TAdvSmoothStatusIndicator {
    Q_OBJECT
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
public:
    // The grey of a lamp without a status, and of status 0 unless the table says otherwise.
    static constexpr TColor NoStatusColor = 0xA4A0A0;  // medium grey

    explicit TAdvSmoothMultiStatusIndicator(QWidget* AParent = nullptr);

    int Status() const { return FStatus; }
    // The fill becomes Statuses()[Value], or NoStatusColor for a value outside the table.
    void SetStatus(int Value);
    const std::vector<TColor>& Statuses() const { return FStatuses; }
    // Re-applies the current status with the new table.
    void SetStatuses(const std::vector<TColor>& Value);

private:
    int FStatus = -1;
    std::vector<TColor> FStatuses;
};

class TAdvCircularProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int SegmentCount = 12;

    explicit TAdvCircularProgress(QWidget* AParent = nullptr);

    // Milliseconds between two steps while visible (150 by default).
    int Interval() const;
    void SetInterval(int Value);
    // The leading segment, 0 .. SegmentCount - 1; advances one per step.
    int Position() const { return FPosition; }
    void Step();

    TColor ActiveSegmentColor = 0x2F9A00;      // the leading segment (BGR)
    TColor TransitionSegmentColor = 0x8FD66A;  // the two behind it
    TColor InactiveSegmentColor = 0xD8D8D8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    QTimer* FTimer;
    int FPosition = 0;
};
