// The render tool's automation list: parameter values at points in time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AutomationPoint {
    double seconds;
    std::string parameter; // a parameter title or its option name ("tone", "cutoff-low")
    double percent;
    std::string where; // where it was given: "FILE:LINE" or "--automate TEXT"
};

// The parameters automation may name, as option names.
inline constexpr const char* automatedParameters = "cutoff-low, cutoff-high, tone";

// One point from "TIME:PARAMETER:VALUE" (the --automate form).  The
// parameter must be one of automatedParameters, by option name or title
// (compared without case).
bool parseAutomationPoint(const std::string& text, AutomationPoint* point, std::string* error);

// Points from a file of lines "TIME PARAMETER VALUE" (whitespace between,
// a parameter title with spaces in double quotes); # starts a comment,
// which may follow the fields, and blank lines are skipped.  A UTF-8
// byte-order mark at the start is passed over.  Every error, a parameter
// the plug-in does not have included, names the file and the line.
bool readAutomationFile(const std::string& path, std::vector<AutomationPoint>* points, std::string* error);

// The sample a time falls on at `sampleRate`, rounded; times too large for
// any input give INT64_MAX, so that no overflow can move them.
std::int64_t sampleOfTime(double seconds, int sampleRate);

// Of points that set one parameter on one sample, keeps the one given last;
// one line that says which were dropped, or empty.
std::string dropRepeatedPoints(std::vector<AutomationPoint>* points, int sampleRate);

// Removes the points at or after `length` samples; one line that says
// which, or empty.
std::string dropPointsPast(std::vector<AutomationPoint>* points, int sampleRate, std::int64_t length);

// "cutoff-low" -> "Cutoff low": option names map to parameter titles.
std::string parameterTitleFromName(const std::string& name);
