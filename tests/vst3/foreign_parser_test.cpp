// A host process in which another module's TCharToD is already in the
// global scope when our bundle is loaded: the controller still parses typed
// values with the module's own parser, and our export stays in place.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "vst3/bundle_fixture.h"

namespace {

using ParseFunction = void (*)(const TChar*, double*);

TEST(ForeignParserInTheProcess, TheControllerParsesWithItsOwn) {
    void* other = dlopen(GS_FOREIGN_PARSER, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(other, nullptr) << dlerror();
    void* foreign = dlsym(other, "TCharToD");
    ASSERT_NE(foreign, nullptr);
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "TCharToD"), foreign) << "the other parser is what the global scope resolves";

    const char* dir = bundleDirFromEnvironment();
    ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR is not set";
    LoadedModule module;
    std::string error;
    ASSERT_TRUE(loadBundle(dir, &module, &error)) << error;
    IEditController* ctl = createController(module.factory);
    ASSERT_NE(ctl, nullptr);
    HostContext context;
    ASSERT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);

    struct Case {
        const TChar* text;
        ParamValue normalized;
    };
    for (ParamID id : parameterIds)
        for (Case c : {Case{u"50", 0.5}, Case{u"100", 1.0}, Case{u"0", 0.0}, Case{u"-20", -0.2}}) {
            ParamValue value = 7.0;
            ASSERT_EQ(ctl->lpVtbl->getParamValueByString(ctl, id, const_cast<TChar*>(c.text), &value), kResultOk);
            EXPECT_EQ(value, c.normalized) << "parameter " << id << ", case " << c.normalized;
        }

    auto ours = reinterpret_cast<ParseFunction>(moduleSymbol(module, "TCharToD"));
    ASSERT_NE(ours, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(ours), foreign);
    double parsed = 0.0;
    ours(u"50", &parsed);
    EXPECT_EQ(parsed, 50.0);

    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->release(ctl), 0u);
    unloadBundle(&module);
    dlclose(other);
}

} // namespace
