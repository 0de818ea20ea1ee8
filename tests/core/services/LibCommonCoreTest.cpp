// labels: core
// TCommon's own services: version texts from the program's version block, version comparison,
// colour gradients, the stopwatch and the small flag helpers.

#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.VclCommonCore.h"
#include "OrvexVersion.h"

#include <gtest/gtest.h>
#include <QDate>

#include <atomic>
#include <memory>

namespace {

// Tests that install a block reader do so before Create, so TCommon sees it while it is built.
// TearDown frees the objects and puts back the default reader and tick source, so later tests do
// not inherit them.
class CommonCore : public ::testing::Test {
protected:
    void TearDown() override {
        common.reset();
        services.reset();
        TVersionInfo::SetBlockReader({});
        SetTickSource(nullptr);
    }
    void Create() {
        services = std::make_unique<TVclCommonCore>();
        common = std::make_unique<TCommon>();
    }
    std::unique_ptr<TVclCommonCore> services;
    std::unique_ptr<TCommon> common;
};

TEST_F(CommonCore, VersionTextsComeFromTheProgramsBlock) {
    Create();
    const QString fileVersion = QString::fromUtf8(kOrvexFileVersion);
    EXPECT_EQ(common->GetVerFileVersion(), fileVersion);
    EXPECT_EQ(common->GetVerProductName(), QString::fromUtf8(kOrvexProductName));
    EXPECT_EQ(common->CurrentVersion(), QString::fromUtf8(kOrvexProductVersion));
    // The status page shows the build date beside the version.
    EXPECT_TRUE(QDate::fromString(common->GetVerInternalName(), QStringLiteral("yyyy-MM-dd")).isValid())
        << common->GetVerInternalName().toStdString();
    EXPECT_EQ(common->GetVerCompanyName(), QStringLiteral("Orvex"));
    // With no custom product name, the name part is empty and only " - " and the version remain.
    EXPECT_EQ(common->FormatProgramVersion(pfoFull), QStringLiteral(" - ") + fileVersion);
    common->SetCustomProductName(QStringLiteral("Orvex Pro"));
    EXPECT_EQ(common->FormatProgramVersion(pfoFull), QStringLiteral("Orvex Pro - ") + fileVersion);
}

// The custom block is installed before Create. Each CR, LF and NUL becomes a blank: "Gas\r\nTool"
// gives two blanks.
TEST_F(CommonCore, VersionTextsShowLineBreaksAndNulsAsBlanks) {
    TVersionBlock block;
    block.Translation = {{0x0409, 0x04E4}};
    block.StringFileInfo[QStringLiteral("040904E4")] = {
        {QStringLiteral("ProductName"), QStringLiteral("Gas\r\nTool")},
        {QStringLiteral("FileVersion"), QStringLiteral("2.1") + QChar(0)},
        {QStringLiteral("ProductVersion"), QStringLiteral("2.1\n")},
    };
    TVersionInfo::SetBlockReader([block](const QString&) { return std::optional<TVersionBlock>(block); });
    Create();
    EXPECT_EQ(common->GetVerProductName(), QStringLiteral("Gas  Tool"));
    EXPECT_EQ(common->GetVerFileVersion(), QStringLiteral("2.1 "));
    EXPECT_EQ(common->CurrentVersion(), QStringLiteral("2.1 "));
    // A key the block does not have gives an empty text.
    EXPECT_EQ(common->GetVerSpecialBuild(), QString());
}

// Without TVclCommonCore, the version texts are empty and the screen ratio is 1.0.
TEST_F(CommonCore, WithoutTheCommonServicesVersionTextsAreEmpty) {
    common = std::make_unique<TCommon>();
    EXPECT_EQ(common->GetVerFileVersion(), QString());
    EXPECT_EQ(common->FormatProgramVersion(pfoFull), QStringLiteral(" - "));
    EXPECT_DOUBLE_EQ(common->GetScreenRatio(), 1.0);
}

// The dotted parts are compared as numbers, so 5.10 > 5.9 and 1.02 = 1.2. Letters after a part's
// digits are ignored, a part without digits counts as 0, "$1F" reads as hexadecimal 31, and an
// extra part makes the version greater: 1.2 < 1.2.0.
TEST(SoftwareVersionCompare, Table) {
    const std::tuple<const char*, const char*, int> rows[] = {
        {"1.10.0", "1.9.5", 1}, {"2.0", "2.0", 0},   {"2.0.1", "2.0", 1},  {"2.0", "2.0 RC", 0},
        {"5.10", "5.9", 1},     {"5.9", "5.10", -1}, {"1.2", "1.2.0", -1}, {"1.02", "1.2", 0},
        {"1.12a", "1.12", 0},   {"1.a", "1.0", 0},   {"1.", "1.0", 0},     {"5.1 beta", "5.1", 0},
        {"1.$1F", "1.31", 0},   {"", "", 0},         {"3", "10", -1},      {"b", "a", 0},
        {"1.b.c", "1.a", 1},
    };
    for (const auto& [v1, v2, expected] : rows) {
        EXPECT_EQ(TCommon::SoftwareVersionCompare(QString::fromLatin1(v1), QString::fromLatin1(v2)), expected)
            << v1 << " vs " << v2;
    }
}

// Each channel is interpolated on its own and rounded with halves going to the even neighbour:
// 127.5 gives 128, and 0.5 gives 0.
TEST(Gradient, ColorsAndPercentages) {
    const TColor black = 0x000000;
    const TColor white = 0xFFFFFF;
    EXPECT_EQ(TCommon::GradientColorPercent(black, white, 50), TColor(0x808080));  // 127.5 -> 128
    EXPECT_EQ(TCommon::GradientColorPercent(black, white, 0), black);
    EXPECT_EQ(TCommon::GradientColorPercent(clRed, clBlue, 100), clBlue);
    // The colour's top byte is dropped, so the result is plain red.
    EXPECT_EQ(TCommon::GradientColorPercent(TColor(0x12000000) | clRed, clRed, 0), clRed);  // no high byte
    EXPECT_EQ(TCommon::GradientColorByte(255, 0, 25), 64);                                  // 63.75
    EXPECT_EQ(TCommon::GradientColorByte(1, 0, 50), 0);                                     // 0.5 -> 0
    // Percentages outside 0 to 100 throw, even by a fraction.
    EXPECT_THROW(TCommon::GradientColorPercent(black, white, 100.5), EProgrammingError);
    EXPECT_THROW(TCommon::GradientColorPercent(black, white, -0.1), EProgrammingError);
    try {
        TCommon::GradientColorPercent(black, white, 101);
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("$$$$  Percent value to calculate gradient must be in range 0 - 100"));
    }

    // Scale from -10 through the neutral 2 to 20, black to white.
    const std::pair<double, int> rows[] = {{-10, 255}, {-20, 255}, {-5, 128}, {0, 255}, {1, 242},
                                           {2, 0},     {11, 128},  {20, 255}, {30, 255}};
    for (const auto& [value, channel] : rows) {
        EXPECT_EQ(GetRValue(TCommon::GradientColor(black, white, -10, 20, value, 2)), channel) << value;
    }
    EXPECT_THROW(TCommon::GradientColor(black, white, -10, 2, 5, 2), EProgrammingError);
}

TEST_F(CommonCore, StopwatchAndFlags) {
    // Starts 50 ticks below 2^32-1. It is static so the lambda, which captures nothing, can read
    // it.
    static std::atomic<std::uint64_t> now{0xFFFFFFFFull - 50};
    SetTickSource([] { return now.load(); });
    Create();
    now += 1000;  // across the 32-bit wrap of the tick count
    // After the 32-bit count wraps, the elapsed time is still 1000 ms.
    EXPECT_EQ(common->GetMsFromProgramStart(), 1000u);
    EXPECT_EQ(common->TickCountStart(), 0xFFFFFFFFu - 50);

    bool flag = true;
    // Returns the old value and clears it; the same works through a pointer and on an atomic.
    EXPECT_TRUE(TCommon::GetAndClear(flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(TCommon::GetAndClear(&flag));
    std::atomic<bool> shared{true};
    EXPECT_TRUE(TCommon::GetAndClear(shared));
    EXPECT_FALSE(TCommon::GetAndClear(shared));

    int object = 0;
    int* reference = &object;
    EXPECT_TRUE(TCommon::IsAssigned(reference, QStringLiteral("x"), true, true));
    // The reference is cleared, so IsAssigned then gives false.
    TCommon::SafeReleaseInterface(reference);
    EXPECT_FALSE(TCommon::IsAssigned(reference));
}

TEST_F(CommonCore, SettingsAreTheFixedOnes) {
    Create();
    const TFormatSettings& s = common->FormatSettings();
    // The settings are fixed: no thousands separator and a '.' decimal point. "ddddd t" formats as
    // year-month-day and hours:minutes, and "tt" adds seconds and milliseconds.
    EXPECT_TRUE(s.ThousandSeparator.isNull());
    EXPECT_EQ(s.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd t"), EncodeDateTime(2024, 1, 2, 3, 4, 5, 6), s),
              QStringLiteral("2024-01-02 03:04"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("tt"), EncodeTime(3, 4, 5, 6), s),
              QStringLiteral("03:04:05.006"));
    // A second TCommon while one exists throws.
    EXPECT_THROW(TCommon(), EProgrammingError);  // exactly one instance
}

}  // namespace
