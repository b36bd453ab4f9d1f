#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The parameters a scan evaluates spots with. Coordinates in degrees (north
// and east positive), radii in km, power in watts, threshold in dB.
struct PathSettings {
    std::string stn1ML; // locator as typed, at most 6 characters
    double stn1Lat = 0.0;
    double stn1Lon = 0.0;
    double km1 = 300.0;
    std::string stn2ML;
    double stn2Lat = 0.0;
    double stn2Lon = 0.0;
    double km2 = 300.0;
    double power = 50.0;
    int32_t dbw = 0;
    int32_t thresh = -13;
    int32_t daylo = 1;
    int32_t dayhi = 31;
    bool locValid = false;
};

inline constexpr std::string_view kDefaultLocator1 = "EM89bt";
inline constexpr std::string_view kDefaultLocator2 = "JN18eu";

enum class Station { One, Two };

// What the window shows after a locator was committed.
struct LocatorCommit {
    bool valid = false;
    std::string latText; // only when valid
    std::string lonText;
};

// The field rules: each takes the field's whole text. A failing rule throws
// AppError and leaves the settings as told per rule.

// Stores the first 6 characters and decodes them into the station's point;
// never fails (an undecodable locator gives valid = false).
LocatorCommit CommitLocator(PathSettings& s, Station station, std::string_view text,
                            char decimalSep);
// Radius clamped to 1..1000 km; returns the text to put back into the field.
std::string CommitRadius(PathSettings& s, Station station, std::string_view text, char decimalSep);
// Power in W; derives dbw and returns its text. Zero or negative power is
// stored and then fails in the logarithm, leaving dbw as it was.
std::string CommitPower(PathSettings& s, std::string_view text, char decimalSep);
void CommitThreshold(PathSettings& s, std::string_view text);
void CommitDayLo(PathSettings& s, std::string_view text);
void CommitDayHi(PathSettings& s, std::string_view text);

// The settings as the window's start-up leaves them: both default locators
// and the power committed, everything else at its initial value.
PathSettings StartupSettings(char decimalSep);
