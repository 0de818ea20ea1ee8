// labels: core
// The platform object's neutral answers, its open-box gate, and the property copy used to clone
// a control's look.

#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace {

// Constructing the fake platform makes it the global PlatformUtil. MessageBoxPos is qualified with
// TPlatformUtil so the base body runs even if the fake overrides it: no result (mrNone). The base
// also gives "0" for the volume label and the system serial text, 0 for a serial number, a single
// space for the hardware texts and no parent.
TEST(PlatformUtil, BaseAnswersAreNeutral) {
    TFakePlatform platform;
    EXPECT_EQ(PlatformUtil, &platform);
    TPlatformUtil& base = platform;
    EXPECT_EQ(base.TPlatformUtil::MessageBoxPos({}, {}, mtWarning, {mbOK}, 0, -1, -1), mrNone);
    EXPECT_EQ(base.GetVolumeLabel(QStringLiteral("C")), QStringLiteral("0"));
    EXPECT_EQ(base.GetVolumeSerialNumber(QStringLiteral("/")), 0u);
    EXPECT_EQ(base.GetSystemVolumeSerialNumberStr(), QStringLiteral("0"));
    EXPECT_EQ(base.GetMotherboardSerialNumber(), QStringLiteral(" "));
    EXPECT_EQ(base.GetHardwareSerialNumber({}, {}, true), QStringLiteral(" "));
    EXPECT_EQ(base.MessageBoxParent(), nullptr);
}

// While one box is shown no other may open until AfterHideMessageBox.
// SetAllowNextMessageOverOthers lets exactly one check through, and the check after it shows the
// permission is already spent.
TEST(PlatformUtil, OneMessageBoxUnlessTheNextIsAllowedOnce) {
    TFakePlatform platform;
    EXPECT_TRUE(platform.CanShowMessageBox({}));
    platform.BeforeShowMessageBox();
    EXPECT_FALSE(platform.CanShowMessageBox({}));
    platform.SetAllowNextMessageOverOthers(true);
    EXPECT_TRUE(platform.CanShowMessageBox({}));
    EXPECT_FALSE(platform.CanShowMessageBox({}));
    platform.AfterHideMessageBox();
    EXPECT_TRUE(platform.CanShowMessageBox({}));
}

// Its properties cover the cases a copy meets: MEMBER ones it can write, a read-only width it
// cannot write, and failing, whose setter throws. Nothing in the test catches that throw, so the
// copy has to get past it.
class TLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption MEMBER FCaption)
    Q_PROPERTY(int fontSize MEMBER FFontSize)
    Q_PROPERTY(bool flat MEMBER FFlat)
    Q_PROPERTY(QString hint MEMBER FHint)
    Q_PROPERTY(int width READ Width)
    Q_PROPERTY(int failing READ Failing WRITE SetFailing)
public:
    QString FCaption;
    int FFontSize = 0;
    bool FFlat = false;
    QString FHint;
    int Width() const { return 10; }
    int Failing() const { return 1; }
    void SetFailing(int) { throw std::runtime_error("cannot"); }
};

class TOtherLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(int fontSize MEMBER FFontSize)
public:
    int FFontSize = 0;
};

// objectName is a QObject property too, yet the target keeps its own name. The empty caption is
// not copied, hint is excluded by its property name, and fontSize and flat are copied.
TEST(PlatformUtil, CopyPublishedPropertiesSkipsNameEmptyValuesAndExclusions) {
    TLook source;
    source.setObjectName(QStringLiteral("source"));
    source.FCaption = QString();
    source.FFontSize = 14;
    source.FFlat = true;
    source.FHint = QStringLiteral("tip");
    TLook target;
    target.setObjectName(QStringLiteral("target"));
    target.FCaption = QStringLiteral("keep");
    target.FHint = QStringLiteral("old");
    CopyPublishedProperties(&source, &target, {QStringLiteral("hint")});
    EXPECT_EQ(target.objectName(), QStringLiteral("target"));
    EXPECT_EQ(target.FCaption, QStringLiteral("keep")) << "an empty value is never copied";
    EXPECT_EQ(target.FFontSize, 14);
    EXPECT_TRUE(target.FFlat);
    EXPECT_EQ(target.FHint, QStringLiteral("old"));

    // Only what the target has is written; no dynamic properties appear.
    TOtherLook other;
    // TOtherLook has only fontSize, so caption, flat and hint are skipped rather than added to it
    // as dynamic properties.
    CopyPublishedProperties(&source, &other);
    EXPECT_EQ(other.FFontSize, 14);
    EXPECT_TRUE(other.dynamicPropertyNames().isEmpty());
}

}  // namespace

#include "LibPlatformUtilTest.moc"
