// Both tools name the project's version (CMake's project()), the one the
// archive and the CLAP and LV2 plug-ins carry.
#include <gtest/gtest.h>

#include "host/tool_files/tool_files.h"

namespace {

struct VersionCase {
    const char* name;
    const char* program;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class ToolVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ToolVersion, IsTheProjectsVersion) {
    ProgramResult r = runProgram(GetParam().program, {"--version"}, ".");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, std::string(GetParam().name) + " " GS_VERSION "\n");
    EXPECT_EQ(r.stderrText, "");
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolVersion, ::testing::Values(VersionCase{"gs_render", GS_RENDER}, VersionCase{"gs_response", GS_RESPONSE}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

} // namespace
