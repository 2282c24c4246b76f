// Black-box fixture: the built bundle, loaded once per test program as a
// host loads it, and a fresh edit controller from its factory per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/context.h"
#include "host/loader.h"
#include "host/param_ids.h"

inline constexpr ParamID idUnknown = 0x12345678;

class BundleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static LoadedModule module;
    static std::string loadError;

    IEditController* ctl = nullptr;
    HostContext context;

    // The text getParamStringByValue writes for `id`, up to its zero.
    std::u16string text(ParamID id, ParamValue normalized);
};

std::string utf8(const std::u16string& s);
