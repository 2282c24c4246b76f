// Runs every input of one fuzz target's corpus (its seeds and the inputs
// that once broke a property) through the target's harness, so that the
// normal suite keeps them as regression cases.  A broken property aborts
// the program, after the name of the input has been printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The corpus asks for heaps far beyond any machine; the harness expects the
// allocation to fail, not the sanitizer to stop the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// GS_FUZZ_SUITE names the target, so that each program's case has its own name.
TEST(GS_FUZZ_SUITE, EveryInputKeepsTheTargetsProperties) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(GS_FUZZ_CORPUS))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << GS_FUZZ_CORPUS;
    for (const auto& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "input %s (%zu bytes)\n", path.filename().c_str(), bytes.size());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}
