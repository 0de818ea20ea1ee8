// labels: core
// The platform object's neutral answers, its open-box gate, the communicator services every
// platform shares (preparing the switching communicator, baud-rate mapping, walking its members),
// and the property copy used to clone a control's look.

#include "FakePlatform.h"
#include "FakeTransport.h"

#include <gtest/gtest.h>

namespace {

// Runs the call and returns the message of any Exception it raises, or a marker text when it
// raises none, so each test compares one string.
template <typename F>
QString RaisedText(F&& Call) {
    try {
        Call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

// A platform whose transports are fakes; a member answers the port questions with its own name.
class TMembersPlatform : public TFakePlatform {
public:
    using TFakePlatform::TFakePlatform;
    // A tester composite gets only member A, any other gets A, B and C; each fake transport is
    // parented to the composite.
    void AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool Tester) override {
        const QStringList names =
            Tester ? QStringList{QStringLiteral("A")}
                   : QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (const QString& name : names) {
            Composite->AddCommunicator(new TFakeTransport(name, Composite));
        }
    }
    // Records every fake member it is asked about and answers yes only for that member's own name;
    // any other communicator goes to the base class.
    bool ComPortNameExists(TCommunicator* Communicator, const QString& PortName) override {
        if (dynamic_cast<TFakeTransport*>(Communicator)) {
            Asked << Communicator->objectName();
            return PortName == Communicator->objectName();
        }
        return TPlatformUtil::ComPortNameExists(Communicator, PortName);
    }
    // Each fake member adds one port, named after itself and shown as "port <name>".
    void ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) override {
        if (dynamic_cast<TFakeTransport*>(Communicator)) {
            CommPorts.push_back(
                std::make_unique<TCommunicationPort>(Communicator, Communicator->objectName(),
                                                     QStringLiteral("port ") + Communicator->objectName()));
            return;
        }
        TPlatformUtil::ListCommunicationPorts(Communicator, CommPorts);
    }
    QStringList Asked;
};

TEST(PlatformUtil, PrepareCommunicatorSetsEveryMemberForTheLink) {
    TMembersPlatform platform;
    // The composite is created with the platform as its Qt parent.
    TCommunicatorOrvex* composite = platform.PrepareCommunicator(false);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->parent(), &platform);
    ASSERT_EQ(composite->GetCommunicatorList().size(), 3u);
    // Every member must get the same link settings: 38400 baud, 8 data bits, no parity, one stop
    // bit, forced configuration, the given timeouts, thread safety and read-with-control locking.
    for (TCommunicator* member : composite->GetCommunicatorList()) {
        SCOPED_TRACE(member->objectName().toStdString());
        EXPECT_EQ(member->GetBaudRate(), commBR38400);
        EXPECT_EQ(member->GetByteSize(), 8);
        EXPECT_TRUE(member->GetForceConfigure());
        EXPECT_EQ(member->GetParity(), commNoParity);
        EXPECT_EQ(member->GetStopBits(), commOneStopBit);
        EXPECT_EQ(member->GetTimeouts()->Data(), (TTimeoutsData{100, 50, 200, 50, 50}));
        EXPECT_TRUE(member->GetUseTimeouts());
        EXPECT_TRUE(member->GetThreadSafe());
        EXPECT_EQ(member->GetLockingStrategy(), lsReadDataWithControl);
        const TCommunicatorLockingOptions* locking = member->GetLockingOptions();
        // Only read lock, read unlock and write unlock are left to manual control; the other five
        // are not.
        EXPECT_FALSE(locking->GetManualOpenLock() || locking->GetManualOpenUnlock() ||
                     locking->GetManualCloseLock() || locking->GetManualCloseUnlock() ||
                     locking->GetManualWriteLock());
        EXPECT_TRUE(locking->GetManualReadLock() && locking->GetManualReadUnlock() &&
                    locking->GetManualWriteUnlock());
    }
    // A tester composite holds a single member.
    EXPECT_EQ(platform.PrepareCommunicator(true)->GetCommunicatorList().size(), 1u);
}

TEST(PlatformUtil, BaudRatesMapBothWaysAndUnknownRatesAreRefused) {
    TFakePlatform platform;
    TFakeTransport transport;
    const std::pair<TBaudRateType, TCommBaudRate> table[] = {
        {BR_9600, commBR9600},   {BR_19200, commBR19200},   {BR_38400, commBR38400},
        {BR_57600, commBR57600}, {BR_115200, commBR115200},
    };
    // Each rate in the table has to survive both directions of the mapping.
    for (const auto& [type, rate] : table) {
        platform.SetCommunicatorBaudRate(&transport, type);
        EXPECT_EQ(transport.GetBaudRate(), rate);
        EXPECT_EQ(platform.GetCommunicatorBaudRate(&transport), type);
    }
    // 14400 has no TBaudRateType, so reading it back gives BR_UNKNOWN.
    transport.SetBaudRate(commBR14400);
    EXPECT_EQ(platform.GetCommunicatorBaudRate(&transport), BR_UNKNOWN);
    transport.SetBaudRate(commBR19200);
    // Setting BR_UNKNOWN raises an error and leaves the rate set before it, 19200, unchanged.
    EXPECT_EQ(RaisedText([&] { platform.SetCommunicatorBaudRate(&transport, BR_UNKNOWN); }),
              QStringLiteral("$$$$  Unknown BaudRateType"));
    EXPECT_EQ(transport.GetBaudRate(), commBR19200);
}

TEST(PlatformUtil, CompositeAsksItsMembersInOrder) {
    TMembersPlatform platform;
    TCommunicatorOrvex* composite = platform.PrepareCommunicator(false);

    // The search stops at B, so C is never asked.
    EXPECT_TRUE(platform.ComPortNameExists(composite, QStringLiteral("B")));
    EXPECT_EQ(platform.Asked, (QStringList{QStringLiteral("A"), QStringLiteral("B")}))
        << "stops at the first yes";
    platform.Asked.clear();
    EXPECT_FALSE(platform.ComPortNameExists(composite, QStringLiteral("Z")));
    // When no member matches, all three are asked.
    EXPECT_EQ(platform.Asked.size(), 3);

    TCommunicationPortList ports;
    ports.push_back(std::make_unique<TCommunicationPort>(nullptr, QStringLiteral("kept"), QString()));
    // Ports are appended: the entry already in the list stays first, followed by A, B and C in
    // member order, so ports[3] belongs to the third member.
    platform.ListCommunicationPorts(composite, ports);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0]->PortName(), QStringLiteral("kept"));
    EXPECT_EQ(ports[1]->DisplayName(), QStringLiteral("port A"));
    EXPECT_EQ(ports[3]->Communicator(), composite->GetCommunicatorList()[2]);

    // A communicator that is neither a composite nor known to the platform has no ports.
    TFakePlatform neutral;
    TFakeTransport other;
    EXPECT_FALSE(neutral.ComPortNameExists(&other, QStringLiteral("Fake")));
    TCommunicationPortList none;
    neutral.ListCommunicationPorts(&other, none);
    EXPECT_TRUE(none.empty());
    // The qualified call reaches the base implementation directly, which raises a not-implemented
    // error.
    EXPECT_EQ(RaisedText([&] { neutral.TPlatformUtil::UpdatePortsViewComponent(nullptr, none, {}); }),
              QStringLiteral("$$$$  \"UpdatePortsViewComponent\" - not implemented for this platform"));
}

TEST(PlatformUtil, BaseAnswersAreNeutral) {
    TFakePlatform platform;
    // Constructing a platform makes it the global PlatformUtil.
    EXPECT_EQ(PlatformUtil, &platform);
    TPlatformUtil& base = platform;
    // The base message box shows nothing and returns mrNone.
    EXPECT_EQ(base.TPlatformUtil::MessageBoxPos({}, {}, mtWarning, {mbOK}, 0, -1, -1), mrNone);
    EXPECT_EQ(base.GetVolumeLabel(QStringLiteral("C")), QStringLiteral("0"));
    EXPECT_EQ(base.GetVolumeSerialNumber(QStringLiteral("/")), 0u);
    EXPECT_EQ(base.GetSystemVolumeSerialNumberStr(), QStringLiteral("0"));
    EXPECT_EQ(base.GetMotherboardSerialNumber(), QStringLiteral(" "));
    EXPECT_EQ(base.GetHardwareSerialNumber({}, {}, true), QStringLiteral(" "));
    EXPECT_EQ(base.MessageBoxParent(), nullptr);
}

TEST(PlatformUtil, OneMessageBoxUnlessTheNextIsAllowedOnce) {
    TFakePlatform platform;
    // After BeforeShowMessageBox no other box may open until AfterHideMessageBox;
    // SetAllowNextMessageOverOthers lets exactly one check pass in the meantime.
    EXPECT_TRUE(platform.CanShowMessageBox({}));
    platform.BeforeShowMessageBox();
    EXPECT_FALSE(platform.CanShowMessageBox({}));
    platform.SetAllowNextMessageOverOthers(true);
    EXPECT_TRUE(platform.CanShowMessageBox({}));
    EXPECT_FALSE(platform.CanShowMessageBox({}));
    platform.AfterHideMessageBox();
    EXPECT_TRUE(platform.CanShowMessageBox({}));
}

// Covers the cases the property copy must handle: an empty string, a read-only property and a
// property whose setter throws.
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
    // The copy is expected to get past this throwing setter, since the test below finishes without
    // an exception.
    void SetFailing(int) { throw std::runtime_error("cannot"); }
};

class TOtherLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(int fontSize MEMBER FFontSize)
public:
    int FFontSize = 0;
};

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
    // "hint" is excluded, so the target keeps its own value.
    CopyPublishedProperties(&source, &target, {QStringLiteral("hint")});
    // The object name is never copied, even though it is a property too.
    EXPECT_EQ(target.objectName(), QStringLiteral("target"));
    EXPECT_EQ(target.FCaption, QStringLiteral("keep")) << "an empty value is never copied";
    EXPECT_EQ(target.FFontSize, 14);
    EXPECT_TRUE(target.FFlat);
    EXPECT_EQ(target.FHint, QStringLiteral("old"));

    // Only what the target has is written; no dynamic properties appear.
    TOtherLook other;
    // Only fontSize exists on both objects, so it is the only property written; names missing on
    // the target must not become dynamic properties.
    CopyPublishedProperties(&source, &other);
    EXPECT_EQ(other.FFontSize, 14);
    EXPECT_TRUE(other.dynamicPropertyNames().isEmpty());
}

}  // namespace

#include "LibPlatformUtilTest.moc"
