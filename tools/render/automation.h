// The render tool's automation list: parameter values at points in time.
#pragma once

#include <string>
#include <vector>

struct AutomationPoint {
    double seconds;
    std::string parameter;  // a parameter title or its option name ("tone", "cutoff-low")
    double percent;
};

// One point from "TIME:PARAMETER:VALUE" (the --automate form).
bool parseAutomationPoint(const std::string& text, AutomationPoint* point, std::string* error);

// Points from a file of lines "TIME PARAMETER VALUE" (whitespace between,
// a parameter title with spaces in double quotes); # starts a comment,
// which may follow the fields, and blank lines are skipped.  A UTF-8
// byte-order mark at the start is passed over.
bool readAutomationFile(const std::string& path, std::vector<AutomationPoint>* points, std::string* error);

// "cutoff-low" -> "Cutoff low": option names map to parameter titles.
std::string parameterTitleFromName(const std::string& name);
