/*
 * Turns argv into pairs of table row and value plus a list of file names, and ends the program
 * with one line on stderr where it can't. parseArguments finds each option through findRow but
 * applies none: parseCommandLine runs the rows once the whole line has parsed, so a mistake late
 * in it leaves the settings untouched. requireBundle then checks a bundle path, from defaultBundle
 * or --bundle, by looking for its module on disk without loading it.
 */
#include "common/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/loader.h"

namespace {

// Keeps the pointer given to setToolName, not a copy, so that string must outlive every message.
const char* toolName = "gs_tool";

// The row `arg` names, with the value it carries after "=" if any.
int findRow(const std::vector<OptionName>& rows, const std::string& arg, std::string* inlineValue, bool* hasInline) {
    *hasInline = false;
    if (arg.rfind("--", 0) == 0) {
        std::size_t eq = arg.find('=');
        // "--bundle=x" has eq at 8, so the name is the 6 characters from index 2. The value starts
        // after the first "=" and may hold more of them.
        std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        *hasInline = eq != std::string::npos;
        if (*hasInline) *inlineValue = arg.substr(eq + 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (name == rows[i].name) return static_cast<int>(i);
    } else if (arg.size() == 2) {
        // Rows with letter 0 have no short form and are passed over. Only two-character arguments
        // get here, so "-ab" is unknown, not two options.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].letter && arg[1] == rows[i].letter) return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void setToolName(const char* name) { toolName = name; }

int complain(const std::string& message, int code) {
    std::fprintf(stderr, "%s: %s\n", toolName, message.c_str());
    return code;
}

void die(const std::string& message, int code) { std::exit(complain(message, code)); }

void parseArguments(const std::vector<OptionName>& rows, int argc, char** argv, std::vector<ParsedOption>* options,
                    std::vector<std::string>* files) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded) {
            // A file named "-", not standard input: spelled so that no
            // library takes it for the stream.
            files->push_back(arg == "-" ? "./-" : arg);
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            files->push_back(arg); // "-" too: the tool says what it makes of it
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasInline = false;
        int row = findRow(rows, arg, &value, &hasInline);
        if (row < 0) die("unknown option " + arg + " (see --help)", 2);
        const OptionName& option = rows[static_cast<std::size_t>(row)];
        if (!option.value && hasInline) die(std::string("--") + option.name + " takes no value", 2);
        if (option.value && !hasInline) {
            if (i + 1 >= argc) die(arg + " wants a value", 2);
            // Taken whatever it looks like, so a value may start with "-" ("-6", even "--"); the
            // ++i keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        options->push_back({static_cast<std::size_t>(row), value});
    }
}

void printOptionHelp(const std::vector<OptionName>& rows) {
    for (const OptionName& row : rows) {
        std::string left = row.letter ? std::string("-") + row.letter + ", --" : "--";
        left += row.name;
        if (row.value) left += std::string(" ") + row.value;
        std::string help;
        // 27 spaces are the 2 of indent, the 24 of the option column and the 1 after it, so
        // further help lines start under the first.
        for (const char* c = row.help; *c; ++c)
            help += *c == '\n' ? "\n" + std::string(27, ' ') : std::string(1, *c);
        std::printf("  %-24s %s\n", left.c_str(), help.c_str());
    }
    std::fputs("  --                       every argument after it is a file name, even - or one\n"
               "                           that starts with -\n",
               stdout);
}

std::string defaultBundle() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/.vst3/gs_example_fx_cab.vst3";
}

void requireBundle(const std::string& bundle) {
    if (bundle.empty()) die("HOME is not set, so there is no ~/.vst3 to find the plug-in in; give --bundle DIR", 2);
    // The LV2 bundle and the CLAP module hold the same plug-in, but the tools
    // load it as a VST 3 host does.
    std::string name = bundle;
    // Without this "x.lv2/" would slip past the suffix test below; a lone "/" stays.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    for (const char* format : {".lv2", ".clap"}) {
        std::string suffix = format;
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            die("--bundle takes the VST 3 bundle (a folder named gs_example_fx_cab.vst3), not " +
                    std::string(suffix == ".lv2" ? "an LV2 bundle" : "a CLAP module") + " like " + bundle,
                2);
    }
    std::string module = bundleModulePath(bundle.c_str());
    struct stat st {};
    if (stat(module.c_str(), &st) == 0) return; // there; whether it loads is for the loader to say
    // Only a path that does not exist ends the program here; another failure, such as a folder
    // without search permission, is left to the loader.
    if (errno != ENOENT && errno != ENOTDIR) return;
    die("the plug-in is not installed: there is no " + module +
            "; run ./build.sh to build and install it, or give "
            "--bundle DIR",
        1);
}
