/*
 * Draws the program's icons and device pictures with QPainter instead of loading image files.
 * Glyph shapes on a 32 x 32 plan and a table of striped flags are painted by a QIconEngine that
 * centres and scales them to whatever size is asked, dimming disabled ones. TImages fills its
 * image lists from those engines, preferring a theme icon of the same name for the action
 * pictures. It publishes its first instance through the global Images pointer, which
 * ApplySettingsImages relies on. ChoicePicture draws a device for one of four parameter names,
 * with the choice's name underneath.
 */
#include "Lib.Images.h"

#include "AdvGlowButton.h"
#include "ImageList.h"

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QtMath>

#include <algorithm>

// The program-wide instance. The first TImages constructed sets it, and only that instance's
// destructor clears it, so a second TImages neither replaces nor clears it. ApplySettingsImages
// reads the lists through it and does nothing while it is null.
TImages* Images = nullptr;

namespace {

// The drawn pictures' shapes, in a 32 x 32 square.
enum TGlyph : std::uint8_t {
    // Every value has a case in DrawGlyph, some sharing a case two at a time. A value added here
    // needs a case there, or icons using it stay blank.
    gInfo,
    gDownload,
    gPlug,
    gPlugOff,
    gPort,
    gCross,
    gOffline,
    gFolder,
    gDisk,
    gReset,
    gLock,
    gUnlock,
    gGlobe,
    gRecord,
    gStop,
    gBin,
    gGear,
    gSearch,
    gArrowRight,
    gArrowLeft,
    gPlus,
    gWarning,
    gList,
    gRead,
    gCheck,
    gWrench,
    gGauge,
    gSliders,
    gChart,
    gGrid,
    gWave,
    gAngle,
    gCar,
    gChip,
    gDocument,
    gMarker,
    gBox,
    gCheckBox,
    gDisplay,
    gEngine,
    gJump,
};

// One row of KPictures. Index is the ActionsLarge slot; the glyph in Colour is what
// DrawnActionImage paints, and it is used when the theme has no icon of ThemeName.
struct TPicture {
    int Index;
    const char* ThemeName;  // freedesktop icon name
    TGlyph Glyph;
    // Read through QColor::fromRgb, which ignores the alpha byte, so the six-digit constants below
    // draw opaque.
    QRgb Colour;
};

// The pictures of ActionsLarge. Colours by area: blue for the device and files, green for starting
// and confirming, red for stopping and clearing, orange for warnings and calibration, grey-blue
// for settings and tools.
constexpr QRgb KBlue = 0x2A6EBB;
constexpr QRgb KGreen = 0x2E8B3A;
constexpr QRgb KRed = 0xC8322D;
constexpr QRgb KOrange = 0xE07B12;
constexpr QRgb KSlate = 0x4F6278;
constexpr QRgb KPurple = 0x7A4FA3;
constexpr QRgb KTeal = 0x16878C;

// Searched linearly by Index in paint and HasPicture. A theme name or glyph may serve several rows
// that differ in colour or index: for example, gWrench is slate for aiOtherTests and blue for
// aiWorkshop.
const TPicture KPictures[] = {
    {aiStatus, "dialog-information", gInfo, KBlue},
    {aiUpdateFirmware, "system-software-update", gDownload, KGreen},
    {aiConnect, "network-transmit-receive", gPlug, KGreen},
    {aiPort, "network-wired", gPort, KSlate},
    {aiClose, "window-close", gCross, KRed},
    {aiOffline, "network-offline", gOffline, KSlate},
    {aiOpen, "document-open", gFolder, KOrange},
    {aiSave, "document-save", gDisk, KBlue},
    {aiFactorySettings, "document-revert", gReset, KOrange},
    {aiSchemas, "x-office-document", gDocument, KBlue},
    {aiLock, "changes-prevent", gLock, KSlate},
    {aiUnlock, "changes-allow", gUnlock, KSlate},
    {aiLanguage, "preferences-desktop-locale", gGlobe, KBlue},
    {aiRecordStart, "media-record", gRecord, KRed},
    {aiRecordStop, "media-playback-stop", gStop, KSlate},
    {aiClear, "edit-clear", gBin, KRed},
    {aiOptions, "preferences-system", gGear, KSlate},
    {aiSearch, "edit-find", gSearch, KBlue},
    {aiNext, "go-next", gArrowRight, KGreen},
    {aiPrevious, "go-previous", gArrowLeft, KGreen},
    {aiAdd, "list-add", gPlus, KGreen},
    {aiErrors, "dialog-warning", gList, KRed},
    {aiRead, "view-refresh", gRead, KBlue},
    {aiErrorActions, "document-properties", gSliders, KOrange},
    {aiInjectorsTest, "system-run", gCheck, KGreen},
    {aiOtherTests, "applications-utilities", gWrench, KSlate},
    {aiWorkshop, "applications-engineering", gWrench, KBlue},
    {aiDriverPanel, "preferences-desktop", gGauge, KTeal},
    {aiConfiguration, "preferences-other", gSliders, KSlate},
    {aiAutoSetup, "applications-science", gGear, KGreen},
    {aiModel, "accessories-calculator", gChart, KOrange},
    {aiMap, "x-office-spreadsheet", gGrid, KOrange},
    {aiCorrsMap, "x-office-presentation", gGrid, KPurple},
    {aiLinearCorrs, "format-justify-fill", gChart, KPurple},
    {aiAdaptation, "view-refresh", gReset, KTeal},
    {aiAutoJump, "go-jump", gJump, KOrange},
    {aiOscilloscope, "utilities-system-monitor", gWave, KTeal},
    {aiAngle, "object-rotate-right", gAngle, KTeal},
    {aiEngine, "applications-system", gEngine, KSlate},
    {aiObd, "computer", gCar, KBlue},
    {aiLiveData, "utilities-system-monitor", gChart, KGreen},
    {aiEmulation, "audio-card", gWave, KPurple},
    {aiDebug, "applications-development", gChip, KSlate},
    {aiReadings, "utilities-system-monitor", gDisplay, KTeal},
    {aiReadingsSmall, "utilities-system-monitor", gDisplay, KSlate},
    {aiDisconnect, "network-offline", gPlugOff, KRed},
    {aiMarker, "bookmark-new", gMarker, KOrange},
    {aiWarning, "dialog-warning", gWarning, KOrange},
    {aiCheckAll, "object-select", gCheckBox, KGreen},
    {aiUncheckAll, "edit-select-none", gBox, KSlate},
};

// The 16 language flags, in the order of the language actions (en, pl, de, ru, lt, it, cz, gr,
// hu, es, th, bg, fr, ro, tr, ua): stripes top to bottom (or left to right), with their weights.
struct TStripe {
    // Read with QColor::fromRgb like the picture colours, so the missing alpha byte still draws
    // opaque.
    QRgb Colour;
    // Relative share of the field along the stripe direction; DrawFlag divides the field by the
    // sum of the used weights.
    int Weight;
};

struct TFlag {
    // True lays the stripes left to right across the width; false lays them top to bottom down the
    // height.
    bool Vertical;
    // How many entries of Stripes are used. Entries past it are zero-filled by aggregate
    // initialisation and never read.
    int Count;
    TStripe Stripes[5];
};

// Indexed by language number, which the icon engine passes as FIndex - aiFlagFirst. Indexes 0, 6,
// 7 and 14 get extra shapes painted over their stripes in DrawFlag.
const TFlag KFlags[16] = {
    {false, 1, {{0x012169, 1}}},                                // en: cross drawn on it
    {false, 2, {{0xFFFFFF, 1}, {0xDC143C, 1}}},                 // pl
    {false, 3, {{0x000000, 1}, {0xDD0000, 1}, {0xFFCE00, 1}}},  // de
    {false, 3, {{0xFFFFFF, 1}, {0x0039A6, 1}, {0xD52B1E, 1}}},  // ru
    {false, 3, {{0xFDB913, 1}, {0x006A44, 1}, {0xC1272D, 1}}},  // lt
    {true, 3, {{0x009246, 1}, {0xFFFFFF, 1}, {0xCE2B37, 1}}},   // it
    {false, 2, {{0xFFFFFF, 1}, {0xD7141A, 1}}},                 // cz: wedge drawn on it
    {false, 5, {{0x0D5EAF, 1}, {0xFFFFFF, 1}, {0x0D5EAF, 1}, {0xFFFFFF, 1}, {0x0D5EAF, 1}}},  // gr
    {false, 3, {{0xCD2A3E, 1}, {0xFFFFFF, 1}, {0x436F4D, 1}}},                                // hu
    {false, 3, {{0xAA151B, 1}, {0xF1BF00, 2}, {0xAA151B, 1}}},                                // es
    {false, 5, {{0xA51931, 1}, {0xF4F5F8, 1}, {0x2D2A4A, 2}, {0xF4F5F8, 1}, {0xA51931, 1}}},  // th
    {false, 3, {{0xFFFFFF, 1}, {0x00966E, 1}, {0xD62612, 1}}},                                // bg
    {true, 3, {{0x0055A4, 1}, {0xFFFFFF, 1}, {0xEF4135, 1}}},                                 // fr
    {true, 3, {{0x002B7F, 1}, {0xFCD116, 1}, {0xCE1126, 1}}},                                 // ro
    {false, 1, {{0xE30A17, 1}}},                 // tr: crescent drawn on it
    {false, 2, {{0x0057B7, 1}, {0xFFD700, 1}}},  // ua
};

// Paints on the 32 x 32 plan in three steps: first the stripes, then the marks of some languages,
// then a grey frame. The flag field is 28 x 18 at (2, 7), leaving a margin around it.
void DrawFlag(QPainter& P, int Language) {
    const QRectF field(2, 7, 28, 18);
    // Language goes straight into KFlags, so only 0 to 15 are valid; nothing here checks it.
    const TFlag& flag = KFlags[Language];
    // Weights are summed so that each stripe gets Weight / total of the field. For es, weights 1,
    // 2, 1 total 4, giving bands of 4.5, 9 and 4.5 of the 18 high field. For th, 1, 1, 2, 1, 1
    // total 6, giving 3, 3, 6, 3, 3.
    int total = 0;
    for (int i = 0; i < flag.Count; ++i) {
        total += flag.Stripes[i].Weight;
    }
    // Running offset: each stripe starts where the last one ended, so the bands fill the field
    // without gaps even when their shares are fractional.
    qreal at = 0;
    for (int i = 0; i < flag.Count; ++i) {
        const QColor colour = QColor::fromRgb(flag.Stripes[i].Colour);
        const qreal share = flag.Stripes[i].Weight * (flag.Vertical ? field.width() : field.height()) / total;
        const QRectF r = flag.Vertical ? QRectF(field.left() + at, field.top(), share, field.height())
                                       : QRectF(field.left(), field.top() + at, field.width(), share);
        P.fillRect(r, colour);
        at += share;
    }
    // Clears the pen so the ellipses of case 14 fill without an outline; fillRect ignores the pen
    // anyway.
    P.setPen(Qt::NoPen);
    switch (Language) {
        // Both white bars are 6 wide and centred on x 16 and y 16. The 3 wide bars on the same
        // centres go over them.
        case 0:  // a white cross with a red one on it
            P.fillRect(QRectF(13, 7, 6, 18), Qt::white);
            P.fillRect(QRectF(2, 13, 28, 6), Qt::white);
            P.fillRect(QRectF(14.5, 7, 3, 18), QColor(0xC8102E));
            P.fillRect(QRectF(2, 14.5, 28, 3), QColor(0xC8102E));
            break;
        // Wedge from the field's two left corners to (15, 16), the middle of the field's height.
        case 6: {  // a blue wedge from the hoist
            QPainterPath wedge;
            wedge.moveTo(2, 7);
            wedge.lineTo(15, 16);
            wedge.lineTo(2, 25);
            wedge.closeSubpath();
            P.fillPath(wedge, QColor(0x11457E));
            break;
        }
        // An 11 x 11 square in the top-left corner, with 2 wide bars centred in it at x 7.5 and y
        // 12.5.
        case 7:  // a white cross in the blue canton
            P.fillRect(QRectF(2, 7, 11, 11), QColor(0x0D5EAF));
            P.fillRect(QRectF(6.5, 7, 2, 11), Qt::white);
            P.fillRect(QRectF(2, 11.5, 11, 2), Qt::white);
            break;
        // A white disc partly covered by a smaller disc of the field colour shifted 1.5 to the
        // right, then a small white disc for the star.
        case 14:  // a white crescent and star
            P.setBrush(Qt::white);
            P.drawEllipse(QPointF(12, 16), 6, 6);
            P.setBrush(QColor(0xE30A17));
            P.drawEllipse(QPointF(13.5, 16), 4.8, 4.8);
            P.setBrush(Qt::white);
            P.drawEllipse(QPointF(20, 16), 1.8, 1.8);
            break;
        default:
            break;
    }
    // Drawn last and with no brush, so the frame sits over the stripe edges without filling the
    // field.
    P.setPen(QPen(QColor(0x60, 0x60, 0x60), 0.8));
    P.setBrush(Qt::NoBrush);
    P.drawRect(field);
}

// Closed outline of a right-pointing arrow: the shaft runs from x 4 to 17 and is 6 high, and the
// head tips at (28, 16). For left, the matrix maps x to 32 - x, mirroring about x 16, so the tip
// moves to (4, 16) and the tail to x 28.
QPainterPath Arrow(bool Right) {
    QPainterPath a;
    a.moveTo(4, 13);
    a.lineTo(17, 13);
    a.lineTo(17, 6);
    a.lineTo(28, 16);
    a.lineTo(17, 26);
    a.lineTo(17, 19);
    a.lineTo(4, 19);
    a.closeSubpath();
    if (!Right) {
        return QTransform(-1, 0, 0, 1, 32, 0).map(a);
    }
    return a;
}

// Draws the lead as a round-capped line from the bottom-left corner. It then draws the body and
// two pins in a frame turned -45 degrees about (16, 16), so the pins point up and to the right,
// away from the lead.
void DrawPlug(QPainter& P, const QColor& C) {
    P.setPen(QPen(C, 2.5, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(4, 28), QPointF(11, 21));
    P.setPen(Qt::NoPen);
    P.setBrush(C);
    QTransform t;
    t.translate(16, 16);
    t.rotate(-45);
    // Combined with the painter's current transform, so the engine's centring and scaling still
    // apply inside the turned frame.
    P.setTransform(t, true);
    P.drawRoundedRect(QRectF(-4, -6, 9, 12), 2, 2);
    P.drawRect(QRectF(5, -4.5, 7, 2));
    P.drawRect(QRectF(5, 2.5, 7, 2));
    // Undoes the rotation by combining the inverse instead of using save/restore. This leaves the
    // caller with the pen and brush set above: no pen and brush C.
    P.setTransform(t.inverted(), true);
}

// Each glyph starts with no pen and brush C, so plain shapes are solid fills; outlined glyphs
// switch to NoBrush and a pen themselves. Shapes drawn later cover earlier ones, which is how
// white holes, windows and stripes are cut out of the colour. Painter state is left changed; the
// engine's save/restore around the call undoes it.
void DrawGlyph(QPainter& P, TGlyph Glyph, const QColor& C) {
    const QPen thick(C, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen thin(C, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    P.setPen(Qt::NoPen);
    P.setBrush(C);
    switch (Glyph) {
        case gInfo:
            P.drawEllipse(QRectF(3, 3, 26, 26));
            P.setBrush(Qt::white);
            P.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
            P.drawRoundedRect(QRectF(14, 13.5, 4, 11), 1.5, 1.5);
            break;
        case gDownload:
            P.drawRect(QRectF(13, 3, 6, 12));
            P.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(25, 14), QPointF(16, 23)}));
            P.drawRect(QRectF(5, 25, 22, 4));
            break;
        case gPlug:
            DrawPlug(P, C);
            break;
        case gPlugOff:
            // The plug is always grey here; only the slash takes the action colour.
            DrawPlug(P, QColor(0x70, 0x70, 0x70));
            P.setPen(thick);
            P.drawLine(QPointF(5, 5), QPointF(27, 27));
            break;
        case gPort: {
            QPainterPath d;
            d.moveTo(3, 9);
            d.lineTo(29, 9);
            d.lineTo(25, 23);
            d.lineTo(7, 23);
            d.closeSubpath();
            P.drawPath(d);
            P.setBrush(Qt::white);
            // Five holes at x 8 to 24 above and four at x 10 to 22 below, offset by half a step.
            for (int i = 0; i < 5; ++i) {
                P.drawEllipse(QPointF(8 + i * 4, 13.5), 1.3, 1.3);
            }
            for (int i = 0; i < 4; ++i) {
                P.drawEllipse(QPointF(10 + i * 4, 18.5), 1.3, 1.3);
            }
            break;
        }
        case gCross:
            P.setPen(QPen(C, 5, Qt::SolidLine, Qt::RoundCap));
            P.drawLine(QPointF(7, 7), QPointF(25, 25));
            P.drawLine(QPointF(25, 7), QPointF(7, 25));
            break;
        case gOffline:
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            P.drawEllipse(QRectF(5, 5, 22, 22));
            P.drawLine(QPointF(9, 23), QPointF(23, 9));
            break;
        case gFolder: {
            QPainterPath f;
            f.moveTo(3, 8);
            f.lineTo(12, 8);
            f.lineTo(14, 11);
            f.lineTo(29, 11);
            f.lineTo(29, 26);
            f.lineTo(3, 26);
            f.closeSubpath();
            P.drawPath(f);
            P.setBrush(C.lighter(140));
            P.drawRect(QRectF(3, 14, 26, 12));
            break;
        }
        case gDisk:
            P.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
            P.setBrush(Qt::white);
            P.drawRect(QRectF(9, 5, 14, 8));
            P.drawRect(QRectF(8, 17, 16, 10));
            P.setBrush(C);
            P.drawRect(QRectF(18, 6, 3, 6));
            break;
        case gReset:
        case gJump: {
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            if (Glyph == gReset) {
                // drawArc angles are in sixteenths of a degree, counter-clockwise from three
                // o'clock. Starting at 100 with a span of 290 ends at 30 and leaves a gap from 30
                // to 100 degrees; the arrowhead sits at the 100 degree end.
                P.drawArc(QRectF(6, 6, 20, 20), 100 * 16, 290 * 16);
                P.setPen(Qt::NoPen);
                P.setBrush(C);
                P.drawPolygon(QPolygonF({QPointF(11, 2), QPointF(18, 6.5), QPointF(11, 11)}));
            } else {
                // A span of 150 degrees from 30 arcs over the top from the upper right to the
                // left. The head sits at the 30 degree end, and the disc at (24, 25) lies below
                // it.
                P.drawArc(QRectF(4, 9, 20, 20), 30 * 16, 150 * 16);
                P.setPen(Qt::NoPen);
                P.setBrush(C);
                P.drawPolygon(QPolygonF({QPointF(17, 10), QPointF(26, 9), QPointF(24, 18)}));
                P.drawEllipse(QPointF(24, 25), 3, 3);
            }
            break;
        }
        case gLock:
        case gUnlock:
            P.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            if (Glyph == gLock) {
                // Upper half of the 12 x 18 ellipse as the shackle. The short legs join its ends
                // at y 13 to the body's top at y 14.
                P.drawArc(QRectF(10, 4, 12, 18), 0, 180 * 16);
                P.drawLine(QPointF(10, 13), QPointF(10, 14));
                P.drawLine(QPointF(22, 13), QPointF(22, 14));
            } else {
                // The shackle is moved 6 right and 2 up and keeps only its right leg, so it stands
                // open off the body.
                P.drawArc(QRectF(16, 2, 12, 18), 0, 180 * 16);
                P.drawLine(QPointF(28, 11), QPointF(28, 13));
            }
            break;
        case gGlobe:
            P.setBrush(Qt::NoBrush);
            P.setPen(thin);
            P.drawEllipse(QRectF(4, 4, 24, 24));
            P.drawEllipse(QRectF(10, 4, 12, 24));
            P.drawLine(QPointF(4, 16), QPointF(28, 16));
            P.drawLine(QPointF(16, 4), QPointF(16, 28));
            P.drawLine(QPointF(6, 10), QPointF(26, 10));
            P.drawLine(QPointF(6, 22), QPointF(26, 22));
            break;
        case gRecord:
            P.drawEllipse(QRectF(5, 5, 22, 22));
            break;
        case gStop:
            P.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
            break;
        case gBin:
            P.drawRect(QRectF(5, 6, 22, 3));
            P.drawRect(QRectF(13, 3, 6, 3));
            P.drawPolygon(QPolygonF({QPointF(7, 11), QPointF(25, 11), QPointF(23, 29), QPointF(9, 29)}));
            P.setPen(QPen(Qt::white, 1.5));
            for (int x : {12, 16, 20}) {
                P.drawLine(QPointF(x, 14), QPointF(x, 26));
            }
            break;
        case gGear:
            // Eight teeth 45 degrees apart. Each is drawn upright at the top of a frame turned
            // about the centre, and save/restore returns to the unturned frame each time. The
            // teeth start 8 from the centre, so the radius 10 disc overlaps their inner ends.
            for (int i = 0; i < 8; ++i) {
                P.save();
                P.translate(16, 16);
                P.rotate(i * 45);
                P.drawRect(QRectF(-2.5, -14, 5, 6));
                P.restore();
            }
            P.drawEllipse(QPointF(16, 16), 10, 10);
            P.setBrush(Qt::white);
            P.drawEllipse(QPointF(16, 16), 4, 4);
            break;
        case gSearch:
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            P.drawEllipse(QRectF(4, 4, 16, 16));
            // The handle is drawn with a wider pen from (19, 19), about 9.9 from the lens centre
            // (12, 12), just outside its radius of 8.
            P.setPen(QPen(C, 5, Qt::SolidLine, Qt::RoundCap));
            P.drawLine(QPointF(19, 19), QPointF(27, 27));
            break;
        case gArrowRight:
        case gArrowLeft:
            P.drawPath(Arrow(Glyph == gArrowRight));
            break;
        case gPlus:
            P.drawRect(QRectF(13, 5, 6, 22));
            P.drawRect(QRectF(5, 13, 22, 6));
            break;
        case gWarning:
            P.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 28), QPointF(2, 28)}));
            P.setBrush(Qt::white);
            P.drawRect(QRectF(14.5, 11, 3, 10));
            P.drawEllipse(QPointF(16, 24.5), 1.8, 1.8);
            break;
        case gList:
            for (int row = 0; row < 3; ++row) {
                // Rows at y 7, 15 and 23, each a small triangle followed by a bar.
                const qreal y = 7 + row * 8;
                P.drawPolygon(QPolygonF({QPointF(6, y - 3), QPointF(9.5, y + 3), QPointF(2.5, y + 3)}));
                P.drawRect(QRectF(12, y - 1, 16, 3));
            }
            break;
        case gRead:
            P.drawRect(QRectF(13, 3, 6, 10));
            P.drawPolygon(QPolygonF({QPointF(8, 12), QPointF(24, 12), QPointF(16, 20)}));
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            P.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(4, 27), QPointF(28, 27), QPointF(28, 18)}));
            break;
        case gCheck:
            P.setBrush(Qt::NoBrush);
            P.setPen(QPen(C, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            P.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(13, 25), QPointF(27, 7)}));
            break;
        case gWrench:
            // Frame turned 45 degrees about the centre. The white rectangle drawn into the head's
            // disc opens the jaw.
            P.save();
            P.translate(16, 16);
            P.rotate(45);
            P.drawRoundedRect(QRectF(-3, -4, 6, 17), 2, 2);
            P.drawEllipse(QPointF(0, -8), 7, 7);
            P.setBrush(Qt::white);
            P.drawRect(QRectF(-2.5, -16, 5, 8));
            P.restore();
            break;
        case gGauge:
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            P.drawArc(QRectF(3, 6, 26, 26), 0, 180 * 16);
            P.drawLine(QPointF(16, 19), QPointF(23, 10));
            P.setPen(Qt::NoPen);
            P.setBrush(C);
            P.drawEllipse(QPointF(16, 19), 3, 3);
            break;
        case gSliders:
            for (int row = 0; row < 3; ++row) {
                const qreal y = 8 + row * 8;
                P.drawRect(QRectF(4, y - 1, 24, 2));
                // Knobs sit at x 8 on the outer rows and at x 18 on the middle one.
                P.drawRoundedRect(QRectF(row == 1 ? 18 : 8, y - 3.5, 5, 7), 1.5, 1.5);
            }
            break;
        case gChart:
            P.drawRect(QRectF(3, 3, 2, 26));
            P.drawRect(QRectF(3, 27, 26, 2));
            P.setBrush(Qt::NoBrush);
            P.setPen(thin);
            P.drawPolyline(QPolygonF(
                {QPointF(7, 23), QPointF(12, 15), QPointF(17, 18), QPointF(22, 9), QPointF(28, 6)}));
            break;
        case gGrid:
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    // Checker pattern: cells whose row plus column is even take C, the rest a
                    // lighter shade. Cells 7.3 wide on an 8.3 pitch leave 1 unit gaps.
                    P.setBrush((r + c) % 2 == 0 ? C : C.lighter(150));
                    P.drawRect(QRectF(4 + c * 8.3, 4 + r * 8.3, 7.3, 7.3));
                }
            }
            break;
        case gWave:
            P.drawRect(QRectF(3, 15, 26, 1.5));
            P.setBrush(Qt::NoBrush);
            P.setPen(thin);
            P.drawPolyline(QPolygonF({QPointF(3, 22), QPointF(8, 22), QPointF(8, 8), QPointF(14, 8),
                                      QPointF(14, 22), QPointF(20, 22), QPointF(20, 8), QPointF(26, 8),
                                      QPointF(26, 22), QPointF(29, 22)}));
            break;
        case gAngle:
            P.setBrush(Qt::NoBrush);
            P.setPen(thick);
            P.drawPolyline(QPolygonF({QPointF(27, 6), QPointF(5, 26), QPointF(28, 26)}));
            P.setPen(thin);
            // The rect is centred on the corner (5, 26) with radius 12. The 42 degree span matches
            // the slanted line to (27, 6), which rises 20 over 22, about 42.3 degrees.
            P.drawArc(QRectF(-7, 14, 24, 24), 0, 42 * 16);
            break;
        case gCar:
            P.drawRoundedRect(QRectF(2, 15, 28, 8), 3, 3);
            P.drawPolygon(QPolygonF({QPointF(8, 15), QPointF(11, 8), QPointF(22, 8), QPointF(26, 15)}));
            P.setBrush(Qt::white);
            P.drawRect(QRectF(12, 10, 4, 4.5));
            P.drawRect(QRectF(17.5, 10, 4, 4.5));
            P.setBrush(QColor(0x30, 0x30, 0x30));
            P.drawEllipse(QPointF(9, 24), 3.5, 3.5);
            P.drawEllipse(QPointF(23, 24), 3.5, 3.5);
            break;
        case gChip:
            P.drawRoundedRect(QRectF(8, 8, 16, 16), 2, 2);
            for (int i = 0; i < 4; ++i) {
                // Four pins per side, at 9.5, 13.5, 17.5 and 21.5 along each edge of the body,
                // which runs from 8 to 24.
                const qreal at = 9.5 + i * 4;
                P.drawRect(QRectF(at, 3, 1.8, 5));
                P.drawRect(QRectF(at, 24, 1.8, 5));
                P.drawRect(QRectF(3, at, 5, 1.8));
                P.drawRect(QRectF(24, at, 5, 1.8));
            }
            break;
        case gDocument: {
            QPainterPath page;
            page.moveTo(6, 3);
            page.lineTo(20, 3);
            page.lineTo(26, 9);
            page.lineTo(26, 29);
            page.lineTo(6, 29);
            page.closeSubpath();
            P.drawPath(page);
            P.setBrush(Qt::white);
            for (int row = 0; row < 4; ++row) {
                P.drawRect(QRectF(9, 12 + row * 4, 14, 1.8));
            }
            break;
        }
        case gMarker:
            P.drawRect(QRectF(7, 3, 2.5, 26));
            P.drawPolygon(QPolygonF({QPointF(9.5, 4), QPointF(27, 9.5), QPointF(9.5, 15)}));
            break;
        case gBox:
        case gCheckBox:
            P.setBrush(Qt::white);
            P.setPen(thin);
            P.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
            if (Glyph == gCheckBox) {
                P.setBrush(Qt::NoBrush);
                P.setPen(QPen(C, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                P.drawPolyline(QPolygonF({QPointF(9, 16), QPointF(14, 21), QPointF(23, 10)}));
            }
            break;
        case gDisplay:
            P.drawRoundedRect(QRectF(3, 7, 26, 18), 3, 3);
            P.setBrush(QColor(0xD8, 0xF5, 0xD0));
            // Two digits 10 apart, each made of three bars and a right upright in a light colour
            // over the face.
            for (int digit = 0; digit < 2; ++digit) {
                const qreal x = 7 + digit * 10;
                P.drawRect(QRectF(x, 10, 7, 2));
                P.drawRect(QRectF(x, 15, 7, 2));
                P.drawRect(QRectF(x, 20, 7, 2));
                P.drawRect(QRectF(x + 5, 10, 2, 12));
            }
            break;
        case gEngine:
            P.drawRect(QRectF(6, 10, 20, 16));
            P.drawRect(QRectF(10, 5, 12, 5));
            P.drawRect(QRectF(2, 15, 4, 6));
            P.drawRect(QRectF(26, 13, 4, 10));
            P.setBrush(Qt::white);
            P.drawEllipse(QPointF(16, 18), 4, 4);
            break;
    }
}

// Draws a picture of ActionsLarge at any size; disabled in grey.
class TDrawnIconEngine : public QIconEngine {
public:
    // Index is an ActionsLarge slot, either a flag slot or a row of KPictures.
    explicit TDrawnIconEngine(int Index) : FIndex(Index) {}
    // A glyph of its own colour, outside the action pictures.
    TDrawnIconEngine(TGlyph Glyph, QRgb Colour) : FIndex(aiNone), FGlyph(Glyph), FColour(Colour) {}
    // Centres the largest square that fits in Rect and scales the 32 unit plan to it. For a 40 x
    // 24 rect, side is 24, the plan moves 8 right and is scaled by 0.75. Disabled icons draw at 45
    // percent opacity and, except flags, in grey; other modes and both states draw the same.
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) override {
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(Rect.width(), Rect.height());
        Painter->translate(Rect.x() + (Rect.width() - side) / 2, Rect.y() + (Rect.height() - side) / 2);
        Painter->scale(side / 32.0, side / 32.0);
        if (Mode == QIcon::Disabled) {
            Painter->setOpacity(0.45);
        }
        // Engines made with the glyph constructor take this branch first.
        if (FIndex == aiNone) {
            DrawGlyph(*Painter, FGlyph,
                      Mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : QColor::fromRgb(FColour));
        } else if (FIndex >= aiFlagFirst && FIndex <= aiFlagLast) {
            DrawFlag(*Painter, FIndex - aiFlagFirst);
        } else {
            // An index that is neither a flag nor a row here draws nothing. DrawnActionImage
            // creates engines only for indexes HasPicture accepts.
            for (const TPicture& picture : KPictures) {
                if (picture.Index == FIndex) {
                    const QColor colour =
                        Mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : QColor::fromRgb(picture.Colour);
                    DrawGlyph(*Painter, picture.Glyph, colour);
                    break;
                }
            }
        }
        Painter->restore();
    }
    // Renders through paint into a transparent pixmap of exactly Size, so areas outside the
    // centred square stay see-through.
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        QPixmap pixmap(Size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), Size), Mode, State);
        return pixmap;
    }
    // A memberwise copy; the engine holds only plain values, so each copy is independent.
    QIconEngine* clone() const override { return new TDrawnIconEngine(*this); }

private:
    int FIndex;
    TGlyph FGlyph = gWarning;
    QRgb FColour = 0;
};

// The same test paint uses to find something to draw: a flag slot or a row of KPictures.
bool HasPicture(int Index) {
    if (Index >= aiFlagFirst && Index <= aiFlagLast) {
        return true;
    }
    for (const TPicture& picture : KPictures) {
        if (picture.Index == Index) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The four lists are children of this object and are freed with it.
TImages::TImages(QObject* AOwner)
    : QObject(AOwner),
      FActionsLarge(new TImageList(this)),
      FSettingsSmall(new TImageList(this)),
      FSettingsLarge(new TImageList(this)),
      FImLWarnings(new TImageList(this)) {
    FActionsLarge->setObjectName(QStringLiteral("ActionsLarge"));
    FSettingsSmall->setObjectName(QStringLiteral("SettingsSmall"));
    // Each settings list holds one gear picture in slot 0, at 16 and 24 pixels.
    // ApplySettingsImages chooses between them by button height.
    FSettingsSmall->SetImageSize(QSize(16, 16));
    FSettingsSmall->SetIcon(0, DrawnActionImage(aiOptions));
    FSettingsLarge->setObjectName(QStringLiteral("SettingsLarge"));
    FSettingsLarge->SetImageSize(QSize(24, 24));
    FSettingsLarge->SetIcon(0, DrawnActionImage(aiOptions));
    // On the warnings button's red face: a yellow warning sign, its dark blink phase, and a yellow
    // download arrow while only update offers are pending.
    FImLWarnings->setObjectName(QStringLiteral("ImLWarnings"));
    // These use the glyph constructor, so their colours are fixed here rather than taken from
    // KPictures, and they never come from the theme.
    FImLWarnings->SetIcon(0, QIcon(new TDrawnIconEngine(gWarning, 0xFFD800)));
    FImLWarnings->SetIcon(1, QIcon(new TDrawnIconEngine(gWarning, 0x7A0000)));
    FImLWarnings->SetIcon(2, QIcon(new TDrawnIconEngine(gDownload, 0xFFD800)));
    // Only the first TImages becomes the global one; it is set before the lists are filled.
    if (!Images) {
        Images = this;
    }
    for (const TPicture& picture : KPictures) {
        // fromTheme returns the drawn icon when the current theme has no icon of that name.
        FActionsLarge->SetIcon(picture.Index, QIcon::fromTheme(QString::fromLatin1(picture.ThemeName),
                                                               DrawnActionImage(picture.Index)));
    }
    // Flags are no theme's: always drawn.
    for (int index = aiFlagFirst; index <= aiFlagLast; ++index) {
        // Flags are drawn at every index from aiFlagFirst to aiFlagLast inclusive.
        FActionsLarge->SetIcon(index, DrawnActionImage(index));
    }
}

TImages::~TImages() {
    // The check keeps a second instance's destruction from clearing the first one's global
    // pointer.
    if (Images == this) {
        Images = nullptr;
    }
}

// Reads the global instance, not this one, so it does nothing before the first TImages exists.
// Buttons under 33 pixels high get the 16 pixel gear, taller ones the 24 pixel gear: a 32 high
// button takes SettingsSmall, a 33 high one SettingsLarge.
void TImages::ApplySettingsImages(TAdvGlowButton* Button) {
    if (!Button || !Images) {
        return;
    }
    const TImageList* list = Button->height() < 33 ? Images->SettingsSmall() : Images->SettingsLarge();
    // Only on a change: a new picture asks for a new layout, which sizes the button again.
    if (Button->iconSize() == list->ImageSize() && !Button->Picture().isNull()) {
        return;
    }
    Button->setIconSize(list->ImageSize());
    Button->SetPicture(list->Icon(0));
}

// Returns a null icon for any index HasPicture rejects, so callers can test isNull.
QIcon TImages::DrawnActionImage(int Index) {
    return HasPicture(Index) ? QIcon(new TDrawnIconEngine(Index)) : QIcon();
}

namespace {

// Shared colours of the choice pictures, all drawn on the 320 x 240 plan.
const QColor KMetal(0x9A, 0xA3, 0xAD);
const QColor KDark(0x3C, 0x44, 0x4C);
const QColor KBlack(0x20, 0x20, 0x20);

// A gas injector seen from the side: connector, coil body, gas inlet, nozzle.
void DrawInjector(QPainter& P) {
    P.setPen(QPen(KBlack, 2));
    P.setBrush(KDark);
    P.drawRect(QRectF(40, 30, 40, 34));  // electrical connector
    P.setBrush(KMetal);
    P.drawRoundedRect(QRectF(90, 20, 120, 80), 8, 8);  // coil housing
    P.setBrush(QColor(0xC8, 0x8C, 0x2A));
    P.drawRect(QRectF(130, 30, 40, 60));  // coil
    P.setBrush(KMetal);
    P.drawRect(QRectF(140, 100, 20, 46));  // gas inlet
    P.drawRect(QRectF(210, 50, 40, 20));   // nozzle body
    P.drawRect(QRectF(250, 55, 24, 10));   // nozzle
    // Joins the connector's right edge at x 80 to the housing's left edge at x 90.
    P.drawLine(QPointF(80, 47), QPointF(90, 47));
}

// A pressure sensor: a block with a connector on top and two hose ports.
void DrawPressureSensor(QPainter& P) {
    P.setPen(QPen(KBlack, 2));
    P.setBrush(KMetal);
    P.drawRoundedRect(QRectF(90, 40, 140, 80), 10, 10);
    P.setBrush(KDark);
    P.drawRect(QRectF(135, 14, 50, 26));  // connector
    P.setBrush(KMetal);
    P.drawRect(QRectF(50, 60, 40, 16));   // gas port
    P.drawRect(QRectF(230, 84, 40, 16));  // manifold port
    // Text takes the pen's colour, so a thin black pen is set for the labels.
    P.setPen(QPen(KBlack, 1));
    P.drawText(QRectF(50, 78, 40, 16), Qt::AlignCenter, QStringLiteral("GAS"));
    P.drawText(QRectF(230, 100, 40, 16), Qt::AlignCenter, QStringLiteral("MAP"));
}

// A driver panel: square or round, with its row of LEDs (as many as its name says, else five) and
// the button.
void DrawDriverPanel(QPainter& P, bool Round, int Leds) {
    P.setPen(QPen(KBlack, 2));
    P.setBrush(KDark);
    if (Round) {
        P.drawEllipse(QRectF(100, 10, 120, 120));
    } else {
        P.drawRoundedRect(QRectF(100, 10, 120, 120), 10, 10);
    }
    const QColor leds[] = {QColor(0xFF, 0xA0, 0x00), Qt::green, Qt::green, Qt::green, Qt::red};
    // Colours are taken from the end of the list: 3 LEDs use entries 2 to 4 (green, green, red),
    // and 5 LEDs use all five.
    const int count = std::clamp(Leds, 1, 5);
    // Centres the row on x 160, the middle of the panel. Each LED is 12 wide on an 18 step, so the
    // row spans count * 18 - 6: for 5 LEDs that is 84, running from 118 to 202.
    const double left = 160 - (count * 18 - 6) / 2.0;
    for (int i = 0; i < count; ++i) {
        P.setBrush(leds[5 - count + i]);
        P.drawEllipse(QRectF(left + i * 18, 40, 12, 12));
    }
    P.setBrush(KMetal);
    P.drawEllipse(QRectF(145, 74, 30, 30));  // the switch-over button
}

// A level sensor: the dial with its needle.
void DrawLevelSensor(QPainter& P) {
    P.setPen(QPen(KBlack, 2));
    P.setBrush(KMetal);
    P.drawEllipse(QRectF(100, 10, 120, 120));
    P.setBrush(Qt::white);
    P.drawEllipse(QRectF(115, 25, 90, 90));
    P.setPen(QPen(Qt::red, 3));
    // The needle runs from the dial's centre (160, 70) up and to the right.
    P.drawLine(QPointF(160, 70), QPointF(190, 45));
    P.setPen(QPen(KBlack, 1));
    P.drawText(QRectF(115, 90, 40, 16), Qt::AlignCenter, QStringLiteral("0"));
    P.drawText(QRectF(165, 90, 40, 16), Qt::AlignCenter, QStringLiteral("1/1"));
}

}  // namespace

// Returns a null image for any parameter name except the four below, so callers can test isNull.
// Otherwise the device is drawn on a white 320 x 240 plan, with the choice's name in bold under
// it.
QImage TImages::ChoicePicture(const QString& ParamName, const QString& ChoiceName, const QSize& Size) {
    enum { kInjector, kSensor, kPanel, kLevel } kind;
    if (ParamName == QLatin1String("CustomGasInjector")) {
        kind = kInjector;
    } else if (ParamName == QLatin1String("CustomPressureSensorTypes")) {
        kind = kSensor;
    } else if (ParamName == QLatin1String("CustomDriverPanel")) {
        kind = kPanel;
    } else if (ParamName == QLatin1String("CustomGasLevelSensor")) {
        kind = kLevel;
    } else {
        return QImage();
    }
    // Drawn on a 320 x 240 plan, scaled to the size asked for.
    QImage image(Size.isEmpty() ? QSize(320, 240) : Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(image.width() / 320.0, image.height() / 240.0);
    switch (kind) {
        case kInjector:
            DrawInjector(p);
            break;
        case kSensor:
            DrawPressureSensor(p);
            break;
        case kPanel: {
            // The digit just before " LEDs" sets the count, so "3 LEDs" gives 3; DrawDriverPanel
            // clamps 0 and digits above 5 into the range 1 to 5. Without such text the panel gets
            // five LEDs. The panel is round unless the name contains "square" in any case.
            const QRegularExpressionMatch leds =
                QRegularExpression(QStringLiteral("(\\d) LEDs")).match(ChoiceName);
            DrawDriverPanel(p, !ChoiceName.contains(QLatin1String("square"), Qt::CaseInsensitive),
                            leds.hasMatch() ? leds.captured(1).toInt() : 5);
        } break;
        case kLevel:
            DrawLevelSensor(p);
            break;
    }
    QFont font = p.font();
    // Pixel size is in plan units, so the painter's scale also shrinks or enlarges the text.
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(KBlack);
    QString name = ChoiceName;
    // Leading dots are stripped only from the displayed copy; a name made only of dots draws no
    // text.
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    // The name is drawn in the band below the drawings, 304 wide and 72 high, wrapping onto
    // further lines within it.
    p.drawText(QRectF(8, 160, 304, 72), Qt::AlignCenter | Qt::TextWordWrap, name);
    return image;
}
