#include "render/automation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/number.h"

std::string parameterTitleFromName(const std::string& name) {
    std::string title = name;
    for (char& c : title)
        if (c == '-' || c == '_') c = ' ';
    return title;
}

namespace {

bool makePoint(const std::string& time, const std::string& parameter, const std::string& value,
               AutomationPoint* point, std::string* error) {
    if (!parseNumber(time, &point->seconds) || point->seconds < 0) {
        *error = "automation time \"" + time + "\" is not a time in seconds (0 or more)";
        return false;
    }
    if (parameter.empty()) {
        *error = "automation point without a parameter";
        return false;
    }
    point->parameter = parameter;
    if (!parseNumber(value, &point->percent) || point->percent < 0 || point->percent > 100) {
        *error = "automation value \"" + value + "\" is not a percentage from 0 to 100";
        return false;
    }
    return true;
}

// The line without its comment: from a # outside double quotes to the end.
std::string withoutComment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

}  // namespace

bool parseAutomationPoint(const std::string& text, AutomationPoint* point, std::string* error) {
    std::size_t first = text.find(':');
    std::size_t last = text.rfind(':');
    if (first == std::string::npos || first == last) {
        *error = "automation point \"" + text + "\" is not TIME:PARAMETER:VALUE";
        return false;
    }
    return makePoint(text.substr(0, first), text.substr(first + 1, last - first - 1), text.substr(last + 1), point,
                     error);
}

bool readAutomationFile(const std::string& path, std::vector<AutomationPoint>* points, std::string* error) {
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = path + ": is a folder, not an automation file";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Editors on some systems start a UTF-8 file with a byte-order mark.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        std::istringstream fields(withoutComment(line));
        std::string time, parameter, value, extra;
        if (!(fields >> time)) continue;
        fields >> std::ws;
        if (fields.peek() == '"') {
            fields.get();
            std::getline(fields, parameter, '"');
        } else {
            fields >> parameter;
        }
        fields >> value;
        AutomationPoint point;
        std::string why;
        if (fields >> extra)
            why = "more than three fields";
        else if (value.empty())
            why = "fewer than three fields";
        if (why.empty()) makePoint(time, parameter, value, &point, &why);
        if (!why.empty()) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        points->push_back(point);
    }
    return true;
}
