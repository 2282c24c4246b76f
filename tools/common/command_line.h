// The tools' command lines: each tool keeps one table of its options, each
// row with its help text and what it does to the tool's settings, and one
// parser reads every tool's arguments alike.  A long option takes its value
// as the next argument or after "=", a short one as the next argument; "--"
// ends the options, and every argument after it is a file name ("-" there
// is the file of that name, handed on as "./-").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One line on stderr, "TOOL: MESSAGE"; returns `code` for main to give.
int complain(const std::string& message, int code = 1);
[[noreturn]] void die(const std::string& message, int code = 1);

// The name complain() puts first; set once, before anything is said.
void setToolName(const char* name);

template <class Settings> struct OptionRow {
    const char* name;  // the long name, without "--"
    char letter;       // the short form, or 0
    const char* value; // what the value is called in the help; null for an option without one
    const char* help;  // lines after the first are indented under it
    void (*apply)(Settings* settings, const std::string& value);
};

// What the parser needs of a row, whatever the settings it applies to.
struct OptionName {
    const char* name;
    char letter;
    const char* value;
    const char* help;
};

struct ParsedOption {
    std::size_t row;
    std::string value;
};

// The options in the order given, and the other arguments (file names);
// an unknown option, a missing value or a value given to an option that
// takes none ends the program with one line and exit code 2.
void parseArguments(const std::vector<OptionName>& rows, int argc, char** argv, std::vector<ParsedOption>* options,
                    std::vector<std::string>* files);

// The table's lines for --help, then the line for "--".
void printOptionHelp(const std::vector<OptionName>& rows);

template <class Settings, std::size_t N> std::vector<OptionName> optionNames(const OptionRow<Settings> (&table)[N]) {
    std::vector<OptionName> names;
    for (const OptionRow<Settings>& row : table)
        names.push_back({row.name, row.letter, row.value, row.help});
    return names;
}

// Applies each option of the command line to `settings`, in the order
// given; the file names.
template <class Settings, std::size_t N>
std::vector<std::string> parseCommandLine(const OptionRow<Settings> (&table)[N], Settings* settings, int argc,
                                          char** argv) {
    std::vector<ParsedOption> options;
    std::vector<std::string> files;
    parseArguments(optionNames(table), argc, argv, &options, &files);
    for (const ParsedOption& option : options)
        table[option.row].apply(settings, option.value);
    return files;
}

// The bundle the tools load unless --bundle names another:
// ~/.vst3/gs_example_fx_cab.vst3, or empty where HOME is not set.
std::string defaultBundle();

// Ends the program with one line, before anything is written, unless the
// bundle's module is there: the plug-in is not installed, where the tool
// looked, and what to do (run ./build.sh, or give --bundle).  An empty
// `bundle` is the default where HOME was not set.
void requireBundle(const std::string& bundle);
