/*
 * Turns automation given as command-line text or as a file into a list of checked points, then
 * thins that list against a sample rate and an input length. Both parsers split their input into
 * time, parameter and value strings and hand them to makePoint, so one set of limits and messages
 * covers both forms. Each point carries a note of where it was given, which the later warnings
 * quote. The two drop functions compare times as sample numbers from sampleOfTime, not as seconds,
 * and edit the caller's list in place, keeping its order. Parsing reports failure through a false
 * return and an error text, while dropping returns a warning or an empty string.
 */
#include "render/automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

#include "common/number.h"

std::string parameterTitleFromName(const std::string& name) {
    std::string title = name;
    for (char& c : title)
        if (c == '-' || c == '_') c = ' ';
    return title;
}

std::int64_t sampleOfTime(double seconds, int sampleRate) {
    double sample = std::round(seconds * sampleRate);
    // The bound is tested before the cast because converting a double outside the range of int64
    // is undefined. A NaN fails the comparison too and so gives the maximum.
    return sample < 0x1p62 ? static_cast<std::int64_t>(sample) : std::numeric_limits<std::int64_t>::max();
}

namespace {

// "Cutoff_LOW" -> "cutoff low": the form in which names are compared.
std::string comparable(const std::string& name) {
    std::string key = parameterTitleFromName(name);
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a UTF-8
    // byte can be.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool knownParameter(const std::string& name) {
    std::string key = comparable(name);
    // These names are in the form comparable() gives, lower case with spaces. They must be kept in
    // step by hand with automatedParameters, which only supplies the text of the error message.
    return key == "cutoff low" || key == "cutoff high" || key == "tone";
}

// Fills seconds, parameter and percent as each one passes, so a point is partly written when this
// returns false. It leaves `where` to the callers.
bool makePoint(const std::string& time, const std::string& parameter, const std::string& value, AutomationPoint* point,
               std::string* error) {
    if (!parseNumber(time, &point->seconds) || point->seconds < 0) {
        *error = "automation time \"" + time + "\" is not a time in seconds (0 or more)";
        return false;
    }
    if (parameter.empty()) {
        *error = "automation point without a parameter";
        return false;
    }
    if (!knownParameter(parameter)) {
        *error =
            "automation names no parameter of the plug-in: \"" + parameter + "\" (it has " + automatedParameters + ")";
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
        // A quote that is never closed keeps every later # as text.
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

} // namespace

bool parseAutomationPoint(const std::string& text, AutomationPoint* point, std::string* error) {
    std::size_t first = text.find(':');
    std::size_t last = text.rfind(':');
    // Splitting at the first and last colon leaves any others in the parameter: "1:tone:5:6" gives
    // the parameter "tone:5", which is then refused as unknown.
    if (first == std::string::npos || first == last) {
        *error = "automation point \"" + text + "\" is not TIME:PARAMETER:VALUE";
        return false;
    }
    point->where = "--automate " + text;
    return makePoint(text.substr(0, first), text.substr(first + 1, last - first - 1), text.substr(last + 1), point,
                     error);
}

namespace {

// Far more than any automation a render takes; a file that is more is not
// one, and is not read.
constexpr std::int64_t maxFileBytes = std::int64_t{64} << 20;
constexpr std::size_t maxLineBytes = 1 << 16;

// All of the regular file `path`, up to maxFileBytes; false with a
// one-line reason.
bool readWhole(const std::string& path, std::string* bytes, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO does not hold it up
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The checks use the open descriptor rather than the path, so they describe the very file that
    // is read below.
    struct stat st {};
    std::string why;
    if (fstat(fd, &st) != 0)
        why = path + ": " + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = path + ": is a folder, not an automation file";
    else if (!S_ISREG(st.st_mode))
        why = path + ": not a file";
    else if (st.st_size > maxFileBytes)
        why = path + ": " + std::to_string(st.st_size) + " bytes, more than an automation file may be (" +
              std::to_string(maxFileBytes) + ")";
    // At most one byte more than the bound, even of a file that grows (or
    // states no size, as those under /proc).
    for (std::size_t at = 0; why.empty();) {
        // The buffer is kept up to 64 KiB ahead of what has been read, but never beyond the bound
        // plus one byte. That last byte tells a file of exactly maxFileBytes, where the next read
        // returns 0, from a longer one.
        if (bytes->size() < at + (1 << 16)) bytes->resize(std::min<std::size_t>(at + (1 << 16), maxFileBytes + 1));
        ssize_t got = read(fd, bytes->data() + at, bytes->size() - at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = path + ": cannot read it: " + std::strerror(errno);
        } else if (got == 0) {
            // Cuts off the unused, zero-filled tail of the buffer.
            bytes->resize(at);
            break;
        } else if ((at += static_cast<std::size_t>(got)) > static_cast<std::size_t>(maxFileBytes)) {
            why = path + ": more than an automation file may be (" + std::to_string(maxFileBytes) + " bytes)";
        }
    }
    close(fd);
    if (why.empty()) return true;
    *error = why;
    return false;
}

} // namespace

bool readAutomationFile(const std::string& path, std::vector<AutomationPoint>* points, std::string* error) {
    std::string text;
    if (!readWhole(path, &text, error)) return false;
    int number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        // A last line without a newline ends at the end of the text.
        std::size_t end = std::min(text.find('\n', at), text.size());
        // Copies at most one byte over the limit, enough to detect a line that is too long without
        // duplicating all of it.
        std::string line = text.substr(at, std::min(end - at, maxLineBytes + 1));
        at = end + 1;
        if (line.size() > maxLineBytes) {
            *error = path + ":" + std::to_string(number) + ": a line of more than " + std::to_string(maxLineBytes) +
                     " bytes";
            return false;
        }
        // Editors on some systems start a UTF-8 file with a byte-order mark.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        std::istringstream fields(withoutComment(line));
        std::string time, parameter, value, extra;
        // No first field means the line is blank or holds only a comment.
        if (!(fields >> time)) continue;
        fields >> std::ws;
        bool joined = false; // the value follows the closing quote without a space
        if (fields.peek() == '"') {
            fields.get();
            // An unclosed quote takes the rest of the line, so the value stays empty and the line
            // is reported as having fewer than three fields.
            std::getline(fields, parameter, '"');
            int after = fields.peek();
            // Without this test, "tone"40 would be read as the parameter and a value of 40.
            joined = after != std::char_traits<char>::eof() && !std::isspace(after);
        } else {
            fields >> parameter;
        }
        fields >> value;
        AutomationPoint point;
        std::string why;
        if (joined)
            why = "no space after the quoted parameter";
        else if (fields >> extra)
            why = "more than three fields";
        else if (value.empty())
            why = "fewer than three fields";
        // The result can be ignored because makePoint sets `why` whenever it fails.
        if (why.empty()) makePoint(time, parameter, value, &point, &why);
        point.where = path + ":" + std::to_string(number);
        if (!why.empty()) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        // Points are appended, so those from earlier lines stay in the list if a later line fails.
        points->push_back(point);
    }
    return true;
}

namespace {

// "FILE:3 at 0.5 s, FILE:4 at 1 s and 2 more": at most three named.
std::string listPoints(const std::vector<AutomationPoint>& points) {
    std::string text;
    for (std::size_t i = 0; i < points.size() && i < 3; ++i) {
        char time[40];
        std::snprintf(time, sizeof time, " at %g s", points[i].seconds);
        text += (i ? ", " : "") + points[i].where + time;
    }
    if (points.size() > 3) text += " and " + std::to_string(points.size() - 3) + " more";
    return text;
}

} // namespace

std::string dropRepeatedPoints(std::vector<AutomationPoint>* points, int sampleRate) {
    // The first pass overwrites the index for each key, leaving the last one; the second keeps
    // only the points whose index is still there. At 48000 Hz, "cutoff-low" at 1 s and "Cutoff
    // Low" at 1.000001 s share sample 48000, so only the later is kept.
    std::map<std::pair<std::string, std::int64_t>, std::size_t> last; // parameter and sample: the last point
    for (std::size_t i = 0; i < points->size(); ++i)
        last[{comparable((*points)[i].parameter), sampleOfTime((*points)[i].seconds, sampleRate)}] = i;
    std::vector<AutomationPoint> kept, dropped;
    for (std::size_t i = 0; i < points->size(); ++i) {
        const AutomationPoint& p = (*points)[i];
        bool repeated = last[{comparable(p.parameter), sampleOfTime(p.seconds, sampleRate)}] != i;
        (repeated ? dropped : kept).push_back(p);
    }
    *points = kept;
    if (dropped.empty()) return "";
    return "automation sets a parameter twice at one time; the later line wins over " + listPoints(dropped);
}

// Rounding decides at the edge: with a length of 48000 at 48000 Hz, 0.99999 s is sample 47999.52,
// rounded to 48000, and is dropped.
std::string dropPointsPast(std::vector<AutomationPoint>* points, int sampleRate, std::int64_t length) {
    std::vector<AutomationPoint> kept, dropped;
    for (const AutomationPoint& p : *points)
        (sampleOfTime(p.seconds, sampleRate) < length ? kept : dropped).push_back(p);
    *points = kept;
    if (dropped.empty()) return "";
    char end[64];
    std::snprintf(end, sizeof end, "%g s", static_cast<double>(length) / sampleRate);
    return "ignored " + std::to_string(dropped.size()) + " automation point" + (dropped.size() > 1 ? "s" : "") +
           " past the end of the input (" + end + "): " + listPoints(dropped);
}
