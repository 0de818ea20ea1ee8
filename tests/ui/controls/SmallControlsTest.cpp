// labels: ui
// The small in-house controls: the selected image's index against its list and where it draws,
// the place holder that parents but never owns, and the list view's copy numbering.

#include "DesignableListViewControl.h"
#include "ImageList.h"
#include "PlaceHolder.h"
#include "SelectedImage.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

namespace {

// Creates the application only if none exists yet. It is never deleted, so every test in this file
// shares it until the process ends.
void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "SmallControlsTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// A 32 by 32 icon in one colour, the picture size that the destination cases below also use.
QIcon Filled(Qt::GlobalColor Color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Color);
    return QIcon(pixmap);
}

TEST(SelectedImage, AListWithoutThePictureShownResetsTheIndex) {
    App();
    TImageList three;
    TImageList two;
    for (int i = 0; i < 3; ++i) {
        three.SetIcon(i, Filled(Qt::red));
    }
    two.SetIcon(1, Filled(Qt::red));
    TSelectedImage image;
    image.SetImageList(&three);
    image.SetImageIndex(2);
    // The second list does not hold index 2, so switching to it resets the index to -1.
    image.SetImageList(&two);
    EXPECT_EQ(image.ImageIndex(), -1);
    // An index the new list holds is kept.
    image.SetImageList(&three);
    image.SetImageIndex(1);
    image.SetImageList(&two);
    EXPECT_EQ(image.ImageIndex(), 1);
}

TEST(SelectedImage, DisabledShowsItsOwnPictureOrTheEnabledOne) {
    App();
    TImageList list;
    list.SetIcon(0, Filled(Qt::red));
    list.SetIcon(1, Filled(Qt::blue));
    TSelectedImage image;
    image.SetImageList(&list);
    image.SetImageIndex(0);
    // With no disabled index set, a disabled image paints its enabled picture, index 0.
    image.setEnabled(false);
    EXPECT_EQ(image.PaintedIndex(), 0);
    image.SetDisabledIndex(1);
    EXPECT_EQ(image.PaintedIndex(), 1);
    image.setEnabled(true);
    EXPECT_EQ(image.PaintedIndex(), 0);
    // With no image chosen nothing is painted, even though a disabled index is still set.
    image.SetImageIndex(-1);
    EXPECT_EQ(image.PaintedIndex(), -1);
}

TEST(SelectedImage, TheDestinationFollowsStretchAndCentre) {
    struct TCase {
        QSize Client;
        bool Stretch;
        bool Center;
        QRect Expected;
    };
    const QSize picture(32, 32);
    // Centred offsets are (client minus picture) / 2 in integer arithmetic. For 100x50 that is
    // 68/2 = 34 and 18/2 = 9. For 101x51, 69/2 = 34 and 19/2 = 9. For 25x25, -7/2 = -3. Stretch
    // fills the client, and neither option puts the picture at the top left.
    const TCase cases[] = {
        {{100, 50}, true, true, {0, 0, 100, 50}},
        {{100, 50}, false, true, {34, 9, 32, 32}},
        {{101, 51}, false, true, {34, 9, 32, 32}},
        // A picture larger than the area: the offsets round towards zero.
        {{25, 25}, false, true, {-3, -3, 32, 32}},
        {{100, 50}, false, false, {0, 0, 32, 32}},
    };
    for (const TCase& c : cases) {
        // DestinationRect is static, so these cases need no widget or application.
        EXPECT_EQ(TSelectedImage::DestinationRect(c.Client, picture, c.Stretch, c.Center), c.Expected)
            << c.Client.width() << "x" << c.Client.height();
    }
}

TEST(SelectedImage, PaintsThePictureCentredOnItsBackground) {
    App();
    TImageList list;
    list.SetIcon(0, Filled(Qt::red));
    TSelectedImage image;
    image.resize(64, 64);
    image.SetCenter(true);
    image.SetImageList(&list);
    image.SetImageIndex(0);
    QImage shot(image.size(), QImage::Format_ARGB32);
    // Centred in 64x64, the picture covers 16 to 47 on both axes. Pixel 32,32 lies inside it,
    // while pixel 2,2 lies on the background.
    image.render(&shot);
    EXPECT_EQ(QColor(shot.pixel(32, 32)), QColor(Qt::red));
    EXPECT_NE(QColor(shot.pixel(2, 2)), QColor(Qt::red));
}

TEST(PlaceHolder, ParentsTheHostedControlAndNeverFreesIt) {
    App();
    TPlaceHolder holder;
    QWidget owner;
    // QPointer becomes null if its label is deleted, so the ASSERT_TRUE checks below prove the
    // holder did not free the control it let go.
    QPointer<QLabel> first = new QLabel(&owner);
    QPointer<QLabel> second = new QLabel(&owner);
    holder.Content()->SetControl(first);
    EXPECT_EQ(first->parentWidget(), &holder);
    // Replacing the hosted control leaves the previous one with no parent at all, not back under
    // owner.
    holder.Content()->SetControl(second);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(second->parentWidget(), &holder);
    holder.Content()->SetControl(nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->parentWidget(), nullptr);
    // Both labels are now parentless, so owner would not free them and the test deletes them
    // itself.
    delete first;
    delete second;
}

TEST(PlaceHolder, OnlyADifferentTemplateInitialisesAgain) {
    App();
    TPlaceHolder holder;
    int inits = 0;
    holder.OnInitComponent = [&inits](TPlaceHolder*) { ++inits; };
    holder.Content()->SetTemplate(QStringLiteral(".LABEL"));
    // Setting the same template a second time fires no further OnInitComponent.
    holder.Content()->SetTemplate(QStringLiteral(".LABEL"));
    EXPECT_EQ(inits, 1);
    holder.Content()->SetTemplate(QStringLiteral(".DISPLAY"));
    EXPECT_EQ(inits, 2);
}

TEST(DesignableListView, NumbersTheCopiesFromTheOffsetAndTheTemplatesPlace) {
    App();
    TDesignableListView view;
    auto* child = new QLabel(&view);
    child->setObjectName(QStringLiteral("LblValue01"));
    // With the template a child of the view, copy numbers start at NameOffset plus
    // TemplateNameOffset, 10 + 2 = 12. Seven copies then run up to 18.
    view.SetNameOffset(10);
    view.SetCount(7);
    view.SetTargetControl(child);
    EXPECT_TRUE(view.FromChild());
    EXPECT_EQ(view.TemplateNameOffset(), 2);
    EXPECT_EQ(view.CopyNames(), (QStringList{"LblValue12", "LblValue13", "LblValue14", "LblValue15",
                                             "LblValue16", "LblValue17", "LblValue18"}));
    // The running program only hides the template.
    EXPECT_TRUE(child->isHidden());

    QWidget form;
    auto* outside = new QLabel(&form);
    outside->setObjectName(QStringLiteral("LblValue"));
    // A template outside the view, whose name carries no number, gives copies numbered from
    // NameOffset + 1 = 11 up to 17.
    view.SetTargetControl(outside);
    EXPECT_FALSE(view.FromChild());
    EXPECT_EQ(view.CopyNumbers(), (std::vector<int>{11, 12, 13, 14, 15, 16, 17}));
    // A negative count is ignored.
    view.SetCount(-1);
    EXPECT_EQ(view.Count(), 7);
}

}  // namespace
