// labels: core
// The product-information lines by the link's mode: the boot loader's lines (in red) in boot-loader
// mode, the "not connected"/"unknown" texts without a mode or an identity, the application's lines
// on-line and OFF-LINE with an identity taken from a file.

#include "ConnectionRig.h"
#include "Lib.OrvexController.h"
#include "Modules.Common.h"

#include <gtest/gtest.h>

namespace {

// The four cases share one device and run in order: the first sees no identity, and the identity
// read for the second stays for the other two, so the OFF-LINE case with an identity relies on the
// earlier read.
TEST(ProductInfo, TheFirmwareLinesFollowTheLinksMode) {
    TConnectionRig rig{60};
    rig.Comm.Open();
    TModuleDevice* device = rig.Device;
    const QString program = rig.Common.FormatProgramVersion(pfoFull) + ", " + rig.Common.GetVerInternalName();
    const QString boot = "Bootloader: 1.2 r3, 2018-01-15, 09:08:07";
    const QString info = "Serial number: 12345020319 | Hardware: 2 " +
                         TModuleCommon::GetTesterEmulatorTypeString(0, false) + " 4 07/03/19 1";
    const QString extd = "Info: 1 7777 | MPI STD, 0x00, 0x00, 3 1 | BOOT, 0x00, 0x00, 1 2";
    // The application line begins with a design text that is not fixed here, so only this tail is
    // given.
    const QString app = ": 5.3D r1, 2019-03-05, 10:20:30";  // after the design text
    struct TCase {
        const char* Name;
        bool Identified;
        bool Bootloader;
        bool Application;
        QString AppVer, BootVer, Info, Extd;
        TColor BootColor;
    };
    const TCase cases[] = {
        {"nothing identified, OFF-LINE", false, false, false, "(not connected)",
         "Bootloader: (not connected)", "Serial number: (unknown) | Hardware: (unknown)", "Info: (unknown)",
         clWindowText},
        {"boot loader", true, true, false, "...", boot, info, extd, clRed},
        {"application", true, false, true, app, boot, info, extd, clWindowText},
        {"OFF-LINE with an identity", true, false, false, app, boot, info, extd, clWindowText},
    };
    // One array serves every case, so each call must rewrite every line checked below, or a value
    // left by the previous case could pass.
    TProductInfoArray lines;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The identity is fetched from the simulator only while the device holds no application
        // info.
        if (c.Identified && !device->CheckAppInfoData()) {
            rig.Sim.SetIdentity(TSimIdentity{});
            ASSERT_TRUE(device->GetInfo());
        }
        TOrvexController::PrepareProductInfo(lines, device, c.Bootloader, c.Application);
        EXPECT_EQ(lines[piSoftVer].Text, program);
        // A value starting with ':' is a tail; the length check requires some text, the design
        // text, in front of it.
        if (c.AppVer.startsWith(':')) {
            EXPECT_TRUE(lines[piFirmAppVer].Text.endsWith(c.AppVer))
                << lines[piFirmAppVer].Text.toStdString();
            EXPECT_GT(lines[piFirmAppVer].Text.size(), c.AppVer.size());
        } else {
            EXPECT_EQ(lines[piFirmAppVer].Text, c.AppVer);
        }
        EXPECT_EQ(lines[piFirmBootVer].Text, c.BootVer);
        EXPECT_EQ(lines[piFirmInfo].Text, c.Info);
        EXPECT_EQ(lines[piFirmInfoExtd].Text, c.Extd);
        // Only the boot-loader mode colours the boot line red.
        EXPECT_EQ(lines[piFirmBootVer].Color, c.BootColor);
    }
}

}  // namespace
