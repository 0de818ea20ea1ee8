// labels: e2e
// The whole program offscreen, connected to simulated controllers whose main module is newer or
// older than its board calls for: after connecting, a board of revision 1 with main module 5 tells
// that this PC software does not support all of the controller's functions (expected there: 3), a
// board of revision 2 with main module 6 offers the firmware update (expected there: 7); the
// update pop-up's hint keeps the headline.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "SimulatedController.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

struct TFirmwareCase {
    std::uint8_t Pcb;
    std::uint8_t MainVersion;
    const char* Headline;
    const char* Detail;
};

TEST(FirmwareCheckE2E, TheMainModuleWeighedAgainstItsBoardTellsOlderSoftwareOrOffersTheFirmware) {
    TOrvexApplication& app = TestApplication("WinFirmwareCheckE2ETest");
    const TFirmwareCase cases[] = {
        {1, 5, "* This PC software does not support all the functionality for this gas ECU version.",
         "It is recommended to download the new version from the manufacturer's or distributor's website."},
        {2, 6, "* A new firmware version for gas ECU is available.", "Show update firmware page?"},
    };
    for (const TFirmwareCase& c : cases) {
        SCOPED_TRACE(c.Headline);
        TSimIdentity identity;
        identity.Record.HardwarePCB = c.Pcb;
        identity.Record.AppMainModuleVersion = c.MainVersion;
        TSimControllerRig rig(identity);
        QObject answers;
        QStringList texts;
        // No to the firmware page: the run stays on its page; Cancel to anything unforeseen.
        AnswerPlatformDialogs(&answers, texts, [](const QString& Text) {
            return Text.contains(QStringLiteral("Show update firmware page?")) ? QStringLiteral("No")
                                                                               : QStringLiteral("Cancel");
        });
        QString hint;
        const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString&) {
            hint = OrvexControllerVcl->Action("ActPopupUpdate")->Hint();
        });
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString() << '\n' << texts.join('\n').toStdString();
        EXPECT_EQ(hint, QString::fromUtf8(c.Headline));
        const QString asked = texts.filter(QString::fromUtf8(c.Headline)).value(0);
        EXPECT_TRUE(asked.contains(QString::fromUtf8(c.Detail))) << texts.join('\n').toStdString();
    }
}

}  // namespace
