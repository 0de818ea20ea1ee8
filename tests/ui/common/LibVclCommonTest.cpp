// labels: ui
// The widget-facing common services: grid sizing, edits and check boxes set without their
// handlers, file dialogs, scrolling, deferred actions, the wait cursor and the tone output.

#include "Lib.Common.h"
#include "Lib.Types.h"
#include "Lib.VclCommon.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The application is made once per suite, and only if none exists yet. It is never deleted, so it
// outlives every test in the suite.
class VclCommonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "LibVclCommonTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};

// From these cases, the last argument is taken off each section and any remainder goes to the last
// sections. 300 less 3 leaves 297, so 99 each. 302 less 3 leaves 299, which is 99 remainder 2, so
// 99, 100, 100. In the percent form the last section takes whatever is left, whatever its share:
// 500 gives 160-1, 100-1, then 500-3-159-99 = 239.
TEST_F(VclCommonTest, SectionSizes) {
    EXPECT_EQ(TVclCommon::EqualSectionSizes(300, 3, 1), (std::vector<int>{99, 99, 99}));
    EXPECT_EQ(TVclCommon::EqualSectionSizes(302, 3, 1), (std::vector<int>{99, 100, 100}));
    EXPECT_EQ(TVclCommon::EqualSectionSizes(10, 3, 0), (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(TVclCommon::PercentSectionSizes(500, {0.32, 0.2, 0.1}, 1), (std::vector<int>{159, 99, 239}));
    EXPECT_EQ(TVclCommon::PercentSectionSizes(99, {0.5, 0.5}, 0), (std::vector<int>{49, 50}));
}

// The sized sections fill the grid's client area exactly.
TEST_F(VclCommonTest, GridsFillTheirClientArea) {
    // An odd size, 403 by 207, makes the sizes leave remainders, which must still add up exactly
    // to the viewport. The first percent column is the truncated width times 0.3.
    QTableWidget grid;
    grid.resize(403, 207);
    grid.show();
    auto sum = [](QHeaderView* Header, int Count) {
        int total = 0;
        for (int i = 0; i < Count; ++i) {
            total += Header->sectionSize(i);
        }
        return total;
    };
    TVclCommon::ResizeStringGridColumnsEqual(&grid, 3);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(sum(grid.horizontalHeader(), 3), grid.viewport()->width());
    TVclCommon::ResizeStringGridRowsEqual(&grid, 6);
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_EQ(sum(grid.verticalHeader(), 6), grid.viewport()->height());
    TVclCommon::ResizeStringGridColumnsPercent(&grid, {0.3, 0.14, 0.14});
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.columnWidth(0), int(grid.viewport()->width() * 0.3));
    EXPECT_EQ(sum(grid.horizontalHeader(), 3), grid.viewport()->width());

    // Without a second argument, each row is 7 px taller than the bounding height of "Xyz". With 2
    // given, it is 2 px taller.
    TVclCommon::ResizeStringGridRowsEqualFont(&grid);
    const int textHeight = QFontMetrics(grid.font()).boundingRect(QStringLiteral("Xyz")).height();
    for (int row = 0; row < grid.rowCount(); ++row) {
        EXPECT_EQ(grid.rowHeight(row), textHeight + 7);
    }
    TVclCommon::ResizeStringGridRowsEqualFont(&grid, 2);
    EXPECT_EQ(grid.rowHeight(5), textHeight + 2);
}

// The box around the dark pixels of "W" must be centred within 4 px across and 5 px down on a 120
// by 40 cell.
TEST_F(VclCommonTest, CentredCellTextIsCentred) {
    QTableWidget grid(1, 1);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("W")));
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        TVclCommon::DrawStringGridCellTextCentered(&grid, &painter, 0, 0, QRect(0, 0, 120, 40));
    }
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, 60, 4);
    EXPECT_NEAR((minY + maxY) / 2.0, 20, 5);
}

// The black image shows what DrawStringGridCell paints. Both corners take the cell colour clGreen,
// drawn as 0x80 green, and white text appears near the top left. The gradient then runs from red
// at the top edge to blue at the bottom edge.
TEST_F(VclCommonTest, HighlightedCellIsFilledAndBordered) {
    QTableWidget grid(1, 1);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("W")));
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        TVclCommon::DrawStringGridCell(&grid, &painter, 0, 0, QRect(0, 0, 60, 20), clGreen);
    }
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0, 0x80, 0));  // border in the background colour
    EXPECT_EQ(QColor(image.pixel(59, 19)), QColor(0, 0x80, 0));
    bool whiteText = false;
    for (int y = 2; y < 20 && !whiteText; ++y)
        for (int x = 2; x < 20 && !whiteText; ++x)
            whiteText = qGray(image.pixel(x, y)) > 200;
    EXPECT_TRUE(whiteText);
    {
        QPainter painter(&image);
        TVclCommon::DrawStringGridCellGradient(&grid, &painter, QRect(0, 0, 60, 20), clRed, clBlue);
    }
    EXPECT_GT(QColor(image.pixel(30, 0)).red(), 200);
    EXPECT_GT(QColor(image.pixel(30, 19)).blue(), 200);
}

// With stNewLine and stBlankLine on the second call, the plain text has an empty line on each side
// of "broken". characterCount counts the document's final paragraph separator, so one less is the
// end of the text, where the cursor must be.
TEST_F(VclCommonTest, RichTextLogStylesEachLine) {
    QTextEdit log;
    TVclCommon::AddRichTextText(&log, QStringLiteral("ready"), {stOk});
    TVclCommon::AddRichTextText(&log, QStringLiteral("broken"), {stError, stNewLine, stBlankLine});
    TVclCommon::AddRichTextText(&log, QStringLiteral("note"), {stWarning});
    EXPECT_EQ(log.toPlainText(), QStringLiteral("ready\n\nbroken\n\nnote"));
    auto formatOf = [&](const QString& word) {
        QTextCursor c = log.document()->find(word);
        return c.charFormat();
    };
    EXPECT_NE(formatOf("ready").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf("broken").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf("broken").foreground().color(), QColor(Qt::red));
    EXPECT_EQ(formatOf("note").foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(log.textCursor().position(), log.document()->characterCount() - 1);
}

// fired counts every handler connected below and must still be 0 after all the Safe setters. A
// PartiallyChecked state turns tristate on, and Checked turns it off again.
TEST_F(VclCommonTest, EditsAndCheckBoxesChangeWithoutTheirHandlers) {
    int fired = 0;
    QLineEdit line;
    QObject::connect(&line, &QLineEdit::textChanged, [&] { ++fired; });
    TVclCommon::SafeSetText(&line, QStringLiteral("12"));
    EXPECT_EQ(line.text(), QStringLiteral("12"));

    QPlainTextEdit plain;
    QObject::connect(&plain, &QPlainTextEdit::textChanged, [&] { ++fired; });
    TVclCommon::SafeSetTextEx(&plain, QStringLiteral("note"));
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("note"));

    QSpinBox spin;
    spin.setRange(0, 1000);
    QObject::connect(&spin, &QSpinBox::valueChanged, [&] { ++fired; });
    TVclCommon::SafeSetTextEx(&spin, QStringLiteral("250"));
    EXPECT_EQ(spin.value(), 250);

    QCheckBox box;
    QObject::connect(&box, &QCheckBox::stateChanged, [&] { ++fired; });
    QObject::connect(&box, &QCheckBox::clicked, [&] { ++fired; });
    TVclCommon::SafeSetState(&box, Qt::PartiallyChecked);
    EXPECT_TRUE(box.isTristate());
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    TVclCommon::SafeSetState(&box, Qt::Checked);
    EXPECT_FALSE(box.isTristate());
    EXPECT_EQ(box.checkState(), Qt::Checked);
    EXPECT_EQ(fired, 0);

    // The one signal here raises fired to 1, so the connections outlive the Safe setters.
    line.setText(QStringLiteral("typed"));  // the handlers themselves still work
    EXPECT_EQ(fired, 1);
}

// Each "label|patterns" pair becomes "label (patterns)", with semicolons turned into spaces and
// the label kept as written. SelectDefaultFileFilter returns the 1-based index of the matching
// filter and sets the default suffix. With no match it returns 0 and uses the text as the suffix.
TEST_F(VclCommonTest, DefaultFileFilter) {
    EXPECT_EQ(
        TVclCommon::FileFilterToNameFilters(QStringLiteral("Text files|*.txt|Images (*.png)|*.png;*.jpg")),
        (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("Images (*.png) (*.png *.jpg)")}));
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(
        TVclCommon::FileFilterToNameFilters(QStringLiteral("Text files|*.txt|All files|*.*")));

    EXPECT_EQ(TVclCommon::SelectDefaultFileFilter(&dialog, QStringLiteral("*.txt")), 1);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
    EXPECT_EQ(TVclCommon::SelectDefaultFileFilter(&dialog, QStringLiteral("*.*")), 2);
    EXPECT_EQ(TVclCommon::SelectDefaultFileFilter(&dialog, QStringLiteral("spf")), 0);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("spf"));
}

// The dialog opens in the first existing folder among path and alternative, or else in the
// application's folder. Paths are compared in canonical form so that links in temporary paths do
// not matter.
TEST_F(VclCommonTest, InitialDirIsTheFirstExistingFolder) {
    QTemporaryDir first;
    QTemporaryDir second;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString missing = first.path() + QStringLiteral("/missing");
    const std::tuple<QString, QString, QString> rows[] = {
        {first.path(), second.path(), first.path()},
        {missing, second.path(), second.path()},
        {missing, QString(), QCoreApplication::applicationDirPath()},
    };
    for (const auto& [path, alternative, expected] : rows) {
        TVclCommon::SetInitialDir(&dialog, path, alternative);
        EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
                  QFileInfo(expected).canonicalFilePath())
            << path.toStdString();
    }
}

// A delta of -120 over the viewport scrolls down one single step and +120 scrolls back. A point
// outside the viewport returns false and leaves the bar alone.
TEST_F(VclCommonTest, WheelScrollsOnlyOverTheClientArea) {
    QScrollArea area;
    auto* content = new QWidget;
    content->setFixedSize(200, 2000);
    area.setWidget(content);
    area.resize(220, 200);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    const QPoint inside = area.viewport()->mapToGlobal(area.viewport()->rect().center());
    const QPoint outside = area.viewport()->mapToGlobal(QPoint(-50, -50));

    EXPECT_TRUE(TVclCommon::ScrollControlMouseWheel(&area, -120, inside));
    EXPECT_EQ(bar->value(), bar->singleStep());
    EXPECT_TRUE(TVclCommon::ScrollControlMouseWheel(&area, 120, inside));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(TVclCommon::ScrollControlMouseWheel(&area, -120, outside));
    EXPECT_EQ(bar->value(), 0);

    // With the content no longer resized by the area and free of size limits,
    // FixScrollBoxContentsSize must make it exactly the size of the viewport.
    area.setWidgetResizable(false);
    content->setMinimumSize(0, 0);
    content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    TVclCommon::FixScrollBoxContentsSize(&area);
    EXPECT_EQ(content->size(), area.viewport()->size());
}

// A chart far wider than its scroll box: its hint shows at the mouse at once, also beyond 32767
// pixels in, and goes with an empty hint; a chart whose moves do not reach it is a programming error.
TEST_F(VclCommonTest, ALargeControlsHintFollowsTheMouse) {
    // 40000 px is wider than 32767. Scrolling to the far right puts the mouse positions near x
    // 39900 in view.
    QScrollArea box;
    auto* chart = new QWidget;
    chart->setObjectName(QStringLiteral("PntRecGraph"));
    chart->setFixedSize(40000, 100);
    box.setWidget(chart);
    box.resize(300, 140);
    box.show();
    box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum());
    try {
        TVclCommon::LargeControlHintMouseMove(chart, &box, 39900, 50);
        ADD_FAILURE() << "no error without mouse tracking";
    } catch (const EProgrammingError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(
            "LargeControlHintMouseMove requires custom window proc with filtering WM_MOUSEMOVE, but WndProc is "
            "used: [PntRecGraph]"))
            << e.what();
    }
    chart->setMouseTracking(true);
    chart->setToolTip(QStringLiteral("RPM = 2500"));
    TVclCommon::LargeControlHintMouseMove(chart, &box, 39900, 50);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("RPM = 2500"));
    chart->setToolTip(QString());
    TVclCommon::LargeControlHintMouseMove(chart, &box, 39901, 50);
    // The tooltip goes away through Qt's own timing, so the test waits up to 2 s rather than
    // checking at once.
    EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }, 2s));
}

// A parent that notes where it was pressed.
class TPressTarget : public QWidget {
public:
    // (-1, -1) means no press has arrived yet.
    QPoint Pressed{-1, -1};

protected:
    void mousePressEvent(QMouseEvent* Event) override { Pressed = Event->position().toPoint(); }
};

// The point is moved by the child's position: (5, 5) plus (10, 20) gives (15, 25) in the parent.
TEST_F(VclCommonTest, ChildMouseEventsReachTheParentShifted) {
    TPressTarget parent;
    QWidget child(&parent);
    child.move(10, 20);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    TVclCommon::ParentMouseDown(&child, &press);
    EXPECT_EQ(parent.Pressed, QPoint(15, 25));
}

// DoInvokeLater runs nothing at once; the action triggers at the next event processing. A pending
// call is dropped if its form or its action is destroyed first, and a null action runs nothing.
TEST_F(VclCommonTest, DeferredActionsRunLaterAndOnlyWhileFormAndActionLive) {
    int triggered = 0;
    auto form = std::make_unique<QWidget>();
    auto action = std::make_unique<QAction>();
    QObject::connect(action.get(), &QAction::triggered, [&] { ++triggered; });

    TVclCommon::DoInvokeLater(form.get(), action.get());
    EXPECT_EQ(triggered, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, 1);

    TVclCommon::DoInvokeLater(form.get(), action.get());
    form.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, 1);

    QWidget other;
    TVclCommon::DoInvokeLater(&other, action.get());
    action.reset();
    QCoreApplication::processEvents();  // the action is gone: nothing runs
    TVclCommon::DoInvokeLater(&other, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, 1);
}

TEST_F(VclCommonTest, SplashScreenTextsScreenAndWaitCursor) {
    QString product;
    QString copyright;
    TVclCommon::SetSplashScreenProc([&](const QString& Product, const QString& Copyright) {
        product = Product;
        copyright = Copyright;
    });
    // Making TVclCommon sets VclCommon to the new object, as the next check shows.
    TVclCommon services;
    TVclCommon::SetSplashScreenProc({});
    EXPECT_EQ(VclCommon, &services);
    EXPECT_EQ(product, services.VerInfo->ProductName() + QLatin1Char(' ') + services.VerInfo->FileVersion());
    EXPECT_EQ(copyright, services.VerInfo->LegalCopyright());

    TCommon common;
    // The screen ratio is the primary screen's logical DPI over 96.
    EXPECT_DOUBLE_EQ(common.GetScreenRatio(), QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0);

    Qt::CursorShape during = Qt::ArrowCursor;
    // Fires 30 ms into the 200 ms Sleep, so it records the cursor while Sleep is running. This
    // works only if Sleep processes events. Afterwards no override cursor may remain.
    QTimer::singleShot(30, [&] {
        if (QGuiApplication::overrideCursor()) {
            during = QGuiApplication::overrideCursor()->shape();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    common.Sleep(200, 10, true);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 199ms);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With or without an audio device, a tone returns to its caller about its duration later.
TEST_F(VclCommonTest, ToneOutputNeverHangsTheBeepThread) {
    const auto start = std::chrono::steady_clock::now();
    // PlayTone runs on a thread of its own, and the join must come back within 3 s whether or not
    // an audio device is present.
    std::thread beepThread([] { TVclCommon::PlayTone(880, 100); });
    beepThread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    TVclCommon services;
    services.Beep(880, 50);
    EXPECT_TRUE(services.ThreadBeep->Enabled());
}

}  // namespace
