#include <gtest/gtest.h>

#include <functional>

#include "core/locator.h"
#include "core/settings.h"
#include "support/error_message.h"

TEST(SettingsTest, StartupLeavesTheDefaultsCommitted) {
    const PathSettings s = StartupSettings('.');
    EXPECT_EQ(s.stn1ML, "EM89bt");
    EXPECT_EQ(s.stn1Lat, 39.812499966666664);
    EXPECT_EQ(s.stn1Lon, -83.87499996666666);
    EXPECT_EQ(s.stn2ML, "JN18eu");
    EXPECT_EQ(s.stn2Lat, 48.854166633333335);
    EXPECT_EQ(s.stn2Lon, 2.3750000333333334);
    EXPECT_EQ(s.km1, 300.0);
    EXPECT_EQ(s.km2, 300.0);
    EXPECT_EQ(s.power, 50.0);
    EXPECT_EQ(s.dbw, 17);
    EXPECT_EQ(s.thresh, -13);
    EXPECT_EQ(s.daylo, 1);
    EXPECT_EQ(s.dayhi, 31);
    EXPECT_TRUE(s.locValid);
}

TEST(SettingsTest, ValidLocatorsGiveTheDisplayTexts) {
    const struct {
        const char* text;
        const char* stored;
        const char* lat;
        const char* lon;
    } cases[] = {
        {"em89BT", "em89BT", "39.8125", "-83.8750"},
        {"EM89bt12", "EM89bt", "39.8125", "-83.8750"},
        {"EM89", "EM89", "39.5208", "-82.9583"},
        {"JN18eu", "JN18eu", "48.8542", "2.3750"},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        const LocatorCommit r = CommitLocator(s, Station::One, c.text, '.');
        EXPECT_TRUE(r.valid) << c.text;
        EXPECT_TRUE(s.locValid) << c.text;
        EXPECT_EQ(s.stn1ML, c.stored);
        EXPECT_EQ(r.latText, c.lat);
        EXPECT_EQ(r.lonText, c.lon);
    }
}

TEST(SettingsTest, InvalidLocatorsKeepOrOverwriteCoordinatesByLength) {
    PathSettings s = StartupSettings('.');
    // Wrong length: the text is stored, the coordinates keep their values.
    for (const char* text : {"EM8", ""}) {
        const LocatorCommit r = CommitLocator(s, Station::Two, text, '.');
        EXPECT_FALSE(r.valid);
        EXPECT_FALSE(s.locValid);
        EXPECT_EQ(s.stn2ML, text);
        EXPECT_EQ(s.stn2Lat, 48.854166633333335);
        EXPECT_EQ(s.stn2Lon, 2.3750000333333334);
    }
    // Right length: each coordinate takes its decoded value or NO_POSITION.
    const LocatorCommit r = CommitLocator(s, Station::One, "SM89bt", '.');
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.latText.empty());
    EXPECT_EQ(s.stn1Lat, 39.812499966666664);
    EXPECT_EQ(s.stn1Lon, NO_POSITION);
    // A later valid commit of the other station sets the shared flag again.
    EXPECT_TRUE(CommitLocator(s, Station::Two, "JN18eu", '.').valid);
    EXPECT_TRUE(s.locValid);
}

TEST(SettingsTest, RadiusIsClampedAndNormalised) {
    const struct {
        const char* text;
        double stored;
        const char* shown;
    } cases[] = {
        {"0.5", 1.0, "1"},          {"5000", 1000.0, "1000"},
        {"1e3", 1000.0, "1000"},    {" 250.50 ", 250.5, "250.5"},
        {"-20", 1.0, "1"},          {".", 1.0, "1"},
        {"1000.4", 1000.0, "1000"}, {"0.999", 1.0, "1"},
        {"0250.0", 250.0, "250"},   {"1", 1.0, "1"},
        {"1000", 1000.0, "1000"},   {"299.9", 299.9, "299.9"},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        EXPECT_EQ(CommitRadius(s, Station::Two, c.text, '.'), c.shown) << c.text;
        EXPECT_EQ(s.km2, c.stored) << c.text;
        EXPECT_EQ(s.km1, 300.0);
    }
}

TEST(SettingsTest, RadiusFailuresKeepTheRadius) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"abc", "'abc' is not a valid floating point value"},
        {"", "'' is not a valid floating point value"},
        {"1,5", "'1,5' is not a valid floating point value"},
        {"1e999", "Floating point overflow"},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        EXPECT_EQ(MessageOf([&] { CommitRadius(s, Station::One, c.text, '.'); }), c.message);
        EXPECT_EQ(s.km1, 300.0);
    }
}

TEST(SettingsTest, PowerGivesWholeDbw) {
    const struct {
        const char* text;
        double watts;
        const char* dbw;
    } cases[] = {
        {"50", 50.0, "17"},   {"1", 1.0, "0"},        {"0.2", 0.2, "-7"},      {"3", 3.0, "5"},
        {"100", 100.0, "20"}, {"1000", 1000.0, "30"}, {"0.001", 0.001, "-30"}, {"5e1", 50.0, "17"},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        EXPECT_EQ(CommitPower(s, c.text, '.'), c.dbw) << c.text;
        EXPECT_EQ(s.power, c.watts) << c.text;
        EXPECT_EQ(std::to_string(s.dbw), c.dbw);
    }
}

TEST(SettingsTest, PowerFailuresLeaveDbwAndSometimesStoreThePower) {
    const struct {
        const char* text;
        const char* message;
        double powerAfter;
    } cases[] = {
        {"0", "Floating point division by zero", 0.0},
        {"-1", "Invalid floating point operation", -1.0},
        {"x", "'x' is not a valid floating point value", 100.0},
        {"2e308", "Floating point overflow", 100.0},
    };
    for (const auto& c : cases) {
        PathSettings s = StartupSettings('.');
        CommitPower(s, "100", '.');
        EXPECT_EQ(MessageOf([&] { CommitPower(s, c.text, '.'); }), c.message);
        EXPECT_EQ(s.power, c.powerAfter) << c.text;
        EXPECT_EQ(s.dbw, 20) << c.text;
    }
}

TEST(SettingsTest, IntegerRulesStoreAnyValueOrKeepTheOldOne) {
    PathSettings s = StartupSettings('.');
    CommitThreshold(s, "$10");
    EXPECT_EQ(s.thresh, 16);
    CommitThreshold(s, " 7");
    EXPECT_EQ(s.thresh, 7);
    EXPECT_EQ(MessageOf([&] { CommitThreshold(s, "-13.5"); }),
              "'-13.5' is not a valid integer value");
    EXPECT_EQ(s.thresh, 7);
    CommitDayLo(s, "0");
    CommitDayHi(s, "40");
    EXPECT_EQ(s.daylo, 0);
    EXPECT_EQ(s.dayhi, 40);
    CommitDayLo(s, "45"); // after the last day: stored all the same
    EXPECT_EQ(s.daylo, 45);
    EXPECT_EQ(MessageOf([&] { CommitDayHi(s, "7 "); }), "'7 ' is not a valid integer value");
    EXPECT_EQ(s.dayhi, 40);
}
