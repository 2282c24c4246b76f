// createInstance of the built bundle's factory: which class and interface
// identifiers it accepts, the interface pointer it hands back, and what it
// leaves in `out` when it refuses.
#include "vst3/blackbox.h"
#include "vst3/tables.h"

namespace {

// What becomes of the caller's pointer. A known class that lacks the interface leaves it
// unchanged, while an unknown class sets it to null, so the two refusals differ although both
// return kNoInterface.
enum class Out { Interface, Unchanged, Null };

// The class identifier is held by value because some rows build it on the spot with otherLayout.
// The interface identifier is only pointed to, so it must be an object that outlives the table.
struct CreateCase {
    const char* what;
    Uid cid;
    const Uid* iid;
    tresult result;
    Out out;
    int position; // of the interface pointer in the record, when one is handed back
};

// Test listings name the case, not its bytes.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.what; }

// These constants stand before the table because it copies this one and points to the other two,
// and objects in one source file are initialised in the order they are written.
const Uid unknownCid = uidFromWords(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
// Named, not written inside the table, because a row keeps only the address and a temporary would
// be gone by the time the test runs. Its first eight bytes are those at 3, 2, 1, 0, 5, 4, 7, 6 of
// the original.
const Uid componentOther = otherLayout(Steinberg_Vst_IComponent_iid);
const Uid editControllerOther = otherLayout(Steinberg_Vst_IEditController_iid);

// FUnknown and IPluginBase are bases of the main interface and share its pointer, so they have
// position 0. The controller refuses IMidiMapping here although an existing controller answers a
// query for it: creation accepts fewer interfaces than queryInterface. In refused rows the
// position is not looked at.
const CreateCase createCases[] = {
    {"processor_FUnknown", dataPluginCID, &Steinberg_FUnknown_iid, kResultOk, Out::Interface, 0},
    {"processor_IPluginBase", dataPluginCID, &Steinberg_IPluginBase_iid, kResultOk, Out::Interface, 0},
    {"processor_IComponent", dataPluginCID, &Steinberg_Vst_IComponent_iid, kResultOk, Out::Interface, 0},
    {"processor_IAudioProcessor", dataPluginCID, &Steinberg_Vst_IAudioProcessor_iid, kResultOk, Out::Interface, 1},
    {"processor_IProcessContextRequirements", dataPluginCID, &Steinberg_Vst_IProcessContextRequirements_iid, kResultOk,
     Out::Interface, 2},
    {"processor_IEditController", dataPluginCID, &Steinberg_Vst_IEditController_iid, kNoInterface, Out::Unchanged, 0},
    {"processor_IMidiMapping", dataPluginCID, &Steinberg_Vst_IMidiMapping_iid, kNoInterface, Out::Unchanged, 0},
    {"processor_IPluginFactory3", dataPluginCID, &Steinberg_IPluginFactory3_iid, kNoInterface, Out::Unchanged, 0},
    {"processor_IComponent_other_layout", dataPluginCID, &componentOther, kNoInterface, Out::Unchanged, 0},
    {"controller_FUnknown", dataControllerCID, &Steinberg_FUnknown_iid, kResultOk, Out::Interface, 0},
    {"controller_IPluginBase", dataControllerCID, &Steinberg_IPluginBase_iid, kResultOk, Out::Interface, 0},
    {"controller_IEditController", dataControllerCID, &Steinberg_Vst_IEditController_iid, kResultOk, Out::Interface, 0},
    {"controller_IMidiMapping", dataControllerCID, &Steinberg_Vst_IMidiMapping_iid, kNoInterface, Out::Unchanged, 0},
    {"controller_IComponent", dataControllerCID, &Steinberg_Vst_IComponent_iid, kNoInterface, Out::Unchanged, 0},
    {"controller_IAudioProcessor", dataControllerCID, &Steinberg_Vst_IAudioProcessor_iid, kNoInterface, Out::Unchanged,
     0},
    {"controller_IEditController_other_layout", dataControllerCID, &editControllerOther, kNoInterface, Out::Unchanged,
     0},
    {"unknown_class", unknownCid, &Steinberg_Vst_IComponent_iid, kNoInterface, Out::Null, 0},
    {"interface_identifier_as_class", Steinberg_Vst_IComponent_iid, &Steinberg_Vst_IComponent_iid, kNoInterface,
     Out::Null, 0},
    {"processor_class_other_layout", otherLayout(dataPluginCID), &Steinberg_Vst_IComponent_iid, kNoInterface, Out::Null,
     0},
    {"controller_class_other_layout", otherLayout(dataControllerCID), &Steinberg_Vst_IEditController_iid, kNoInterface,
     Out::Null, 0},
};

// LoadedBundle brings the loaded factory and the parameter interface brings the case. SetUp runs
// for each case, so the bundle is loaded and unloaded once per row.
class CreateInstance : public LoadedBundle, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateInstance, AnswersWithTheResultAndOutRuleOfTheCase) {
    const CreateCase& c = GetParam();
    int sentinel = 0;
    // Starts at an address that is neither null nor a record, so that an untouched pointer, a
    // cleared one and a new interface can be told apart.
    void* obj = &sentinel;
    ASSERT_EQ(factory->lpVtbl->createInstance(factory, c.cid.bytes, c.iid->bytes, &obj), c.result);
    switch (c.out) {
    case Out::Unchanged:
        EXPECT_EQ(obj, &sentinel);
        return;
    case Out::Null:
        EXPECT_EQ(obj, nullptr);
        return;
    case Out::Interface:
        break;
    }
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj, &sentinel);
    // The record start answers FUnknown; the pointer handed out lies
    // `position` table pointers after it.  The new record holds one
    // reference, which the query raises to two.
    void* start = nullptr;
    ASSERT_EQ(query(obj, Steinberg_FUnknown_iid, &start), kResultOk);
    // The pointers are subtracted as void**, so the distance counts table pointers, not bytes: the
    // processor's IAudioProcessor gives 1.
    EXPECT_EQ(static_cast<void**>(obj) - static_cast<void**>(start), c.position);
    // Counts 3, then 2, 1 and 0 although the calls go through two different pointers, so both
    // reach the same count. The record must be gone before TearDown unloads the bundle that holds
    // its code.
    EXPECT_EQ(addRef(obj), 3u);
    EXPECT_EQ(release(start), 2u);
    EXPECT_EQ(release(obj), 1u);
    EXPECT_EQ(release(obj), 0u);
}

// The case texts become test names, so each must be unique and consist of letters, digits and
// underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Factory, CreateInstance, ::testing::ValuesIn(createCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoadedBundle, EveryCreateInstanceMakesANewIndependentRecord) {
    IComponent* a = createProcessor(factory);
    IComponent* b = createProcessor(factory);
    IEditController* c = createController(factory);
    IEditController* d = createController(factory);
    // Stops here if a record is missing, since the calls below go through these pointers.
    ASSERT_TRUE(a && b && c && d);
    EXPECT_NE(a, b);
    EXPECT_NE(c, d);
    EXPECT_EQ(release(a), 0u);
    // Had the two processors shared one count, it would not rise from 1 to 2 here. The controllers
    // are then released in the reverse of the order they were made in.
    EXPECT_EQ(addRef(b), 2u) << "releasing one record leaves the other's count alone";
    EXPECT_EQ(release(b), 1u);
    EXPECT_EQ(release(b), 0u);
    EXPECT_EQ(release(d), 0u);
    EXPECT_EQ(release(c), 0u);
}

} // namespace

namespace {

// Without a class identifier or a place for the answer: refused before any
// record is made, whatever the other two arguments name.
TEST_F(LoadedBundle, CreateInstanceWithoutAClassIdOrAnOutPointerIsAnInvalidArgument) {
    int sentinel = 0;
    // Neither class can be created as IMidiMapping, and one class below is unknown. They still
    // give kInvalidArgument, not kNoInterface, so the missing argument is noticed before either
    // identifier is looked up.
    for (const Uid* iid : {&Steinberg_FUnknown_iid, &Steinberg_Vst_IComponent_iid, &Steinberg_Vst_IMidiMapping_iid}) {
        void* obj = &sentinel;
        EXPECT_EQ(factory->lpVtbl->createInstance(factory, nullptr, iid->bytes, &obj), kInvalidArgument);
        // Unlike an unknown class identifier, which sets the pointer to null, a missing one does
        // not touch it.
        EXPECT_EQ(obj, &sentinel) << "the out-pointer is left as it was";
        for (const Uid* cid : {&dataPluginCID, &dataControllerCID, &unknownCid})
            EXPECT_EQ(factory->lpVtbl->createInstance(factory, cid->bytes, iid->bytes, nullptr), kInvalidArgument);
    }
    EXPECT_EQ(factory->lpVtbl->createInstance(factory, nullptr, nullptr, nullptr), kInvalidArgument);
}

} // namespace
