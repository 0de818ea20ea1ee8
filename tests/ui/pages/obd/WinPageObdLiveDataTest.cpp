// labels: ui
// The "Read from OBD" box of a live OBD reading: its state and whether it may be switched, with
// the hint over a disabled box, over the facts the rules read (application mode, OBD link, listen
// mode, OSA adaptation, the speed, load, coolant and fuel-rail rules) and the PID's support and
// allow bits; and the readings the OSA adaptation needs.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Win.PageObdLiveData.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// Checks two static rule sets of TPageObdLiveData without building the page. AllowBoxState turns a
// reading's need, the PID's support and allow bits, and the allow facts into a check state, an
// enabled flag and a disabled hint. Rows lists each PID with its need. A table of cases runs
// through one loop, with each failure traced by its situation. The second test compares the whole
// row table to an expected map. The constants are the hint texts the rules return.
const QString KDevice = QStringLiteral("Device disconnected");
const QString KObd = QStringLiteral("OBD disconnected");
const QString KListen = QStringLiteral("Unavailable with OBD MASTER-SLAVE.");
const QString KRequired = QStringLiteral("This OBD parameter is required for some of the Gas ECU mechanisms");
const QString KMissing = QStringLiteral("This OBD parameter is not available in this car");

// One case: a situation for the trace, the four inputs to AllowBoxState, then the expected state,
// enabled flag and hint.
struct TBoxCase {
    const char* Situation;
    TObdReadingNeed Need;
    bool Supported;
    bool Allowed;
    TObdAllowFacts Facts;
    Qt::CheckState State;
    bool Enabled;
    QString Hint;
};

// Base facts: application mode and OBD link on, every other fact left as default-constructed.
TObdAllowFacts Online() {
    TObdAllowFacts f;
    f.ApplicationMode = true;
    f.ObdConnected = true;
    return f;
}

// The online facts with one change applied. A captureless lambda converts to this function
// pointer.
TObdAllowFacts With(void (*Change)(TObdAllowFacts&)) {
    TObdAllowFacts f = Online();
    Change(f);
    return f;
}

TEST(ObdReadFromObdBox, StateAndEnablingFollowTheFirstRuleThatHolds) {
    TFakePlatform platform;
    TCommon common;
    const auto osa = [](TObdAllowFacts& f) { f.OsaAdaptation = true; };
    const auto listen = [](TObdAllowFacts& f) { f.SlaveListenMode = true; };
    // As the cases show, leaving application mode disables the box with the device hint, even for
    // a missing PID. A link that is down disables it with the OBD hint. An unsupported PID is
    // partly checked with the not-available hint, ahead of listen mode and the required rules. A
    // need whose fact holds locks the box checked with the required hint. Speed needs SpeedUsed,
    // load LoadUsed, coolant CoolantUsed or OSA, and the fuel rail HP-OBD emulation. Otherwise the
    // state follows the allow bit and the box stays enabled.
    const TBoxCase cases[] = {
        {"not in application mode", onNever, true, true,
         With([](TObdAllowFacts& f) { f.ApplicationMode = false; }), Qt::Checked, false, KDevice},
        {"OFF-LINE wins over a missing PID", onNever, false, false, TObdAllowFacts{}, Qt::PartiallyChecked,
         false, KDevice},
        {"OBD link down", onNever, true, false, With([](TObdAllowFacts& f) { f.ObdConnected = false; }),
         Qt::Unchecked, false, KObd},
        {"listen mode, supported", onNever, true, true, With(listen), Qt::Checked, false, KListen},
        {"listen mode, not supported", onNever, false, true, With(listen), Qt::PartiallyChecked, false,
         KMissing},
        {"allowed", onNever, true, true, Online(), Qt::Checked, true, QString()},
        {"not allowed", onNever, true, false, Online(), Qt::Unchecked, true, QString()},
        {"not supported", onNever, false, true, Online(), Qt::PartiallyChecked, false, KMissing},
        {"OSA on, a trim", onOsaAdaptation, true, true, With(osa), Qt::Checked, false, KRequired},
        {"OSA on, lambda 2", onNever, true, true, With(osa), Qt::Checked, true, QString()},
        {"OSA off, a trim", onOsaAdaptation, true, false, Online(), Qt::Unchecked, true, QString()},
        {"OSA on, a trim the car lacks", onOsaAdaptation, false, true, With(osa), Qt::PartiallyChecked, false,
         KMissing},
        {"speed used", onSpeedRule, true, true, With([](TObdAllowFacts& f) { f.SpeedUsed = true; }),
         Qt::Checked, false, KRequired},
        {"speed, OSA on only", onSpeedRule, true, true, With(osa), Qt::Checked, true, QString()},
        {"load used", onLoadRule, true, true, With([](TObdAllowFacts& f) { f.LoadUsed = true; }), Qt::Checked,
         false, KRequired},
        {"load, speed used only", onLoadRule, true, true, With([](TObdAllowFacts& f) { f.SpeedUsed = true; }),
         Qt::Checked, true, QString()},
        {"coolant used", onCoolantRule, true, true, With([](TObdAllowFacts& f) { f.CoolantUsed = true; }),
         Qt::Checked, false, KRequired},
        {"coolant, OSA on", onCoolantRule, true, true, With(osa), Qt::Checked, false, KRequired},
        {"fuel rail, HP-OBD emulation", onFuelRailRule, true, true,
         With([](TObdAllowFacts& f) { f.HpObdEmulation = true; }), Qt::Checked, false, KRequired},
        {"fuel rail, OSA on only", onFuelRailRule, true, true, With(osa), Qt::Checked, true, QString()},
        {"rpm with every rule holding", onNever, true, false, With([](TObdAllowFacts& f) {
             // A need of onNever ignores every fact, so the box follows its allow bit and stays
             // enabled.
             f.OsaAdaptation = f.SpeedUsed = f.LoadUsed = f.CoolantUsed = f.HpObdEmulation = true;
         }),
         Qt::Unchecked, true, QString()},
    };
    for (const TBoxCase& c : cases) {
        // Names the failing case in the report, since every case shares the loop's asserts.
        SCOPED_TRACE(c.Situation);
        const TObdAllowBoxState box =
            TPageObdLiveData::AllowBoxState(c.Need, c.Supported, c.Allowed, c.Facts);
        EXPECT_EQ(box.State, c.State);
        EXPECT_EQ(box.Enabled, c.Enabled);
        EXPECT_EQ(box.DisabledHint, c.Hint);
    }
}

TEST(ObdReadFromObdBox, OsaAdaptationNeedsTheTrimsLambdaOneUegoAndFuelStatus) {
    // PID -> the reading's need, as the form lists them.
    const std::map<int, TObdReadingNeed> expected = {
        {0x06, onOsaAdaptation}, {0x08, onOsaAdaptation}, {0x07, onOsaAdaptation}, {0x09, onOsaAdaptation},
        {0x0C, onNever},         {0x0D, onSpeedRule},     {0x04, onLoadRule},      {0x05, onCoolantRule},
        {0x0E, onNever},         {0x0F, onNever},         {0x10, onNever},         {0x11, onNever},
        {0x0B, onNever},         {0x23, onFuelRailRule},  {0x0A, onNever},         {0x52, onNever},
        {0x2F, onNever},         {0x14, onOsaAdaptation}, {0x18, onOsaAdaptation}, {0x15, onNever},
        {0x19, onNever},         {0x34, onOsaAdaptation}, {0x38, onOsaAdaptation}, {0x24, onOsaAdaptation},
        {0x28, onOsaAdaptation}, {0x03, onOsaAdaptation}};
    std::map<int, TObdReadingNeed> rows;
    for (const TObdReadingRow& row : TPageObdLiveData::Rows()) {
        // emplace fails on a second row with the same PID and flags it. The map comparison then
        // also fails on any absent or extra PID, or on a wrong need.
        EXPECT_TRUE(rows.emplace(row.Pid, row.Need).second) << "PID listed twice: " << row.Pid;
    }
    EXPECT_EQ(rows, expected);
}

}  // namespace
