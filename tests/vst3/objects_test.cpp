// FUnknown of the processor and the controller made by the built bundle:
// one record and one count behind every interface pointer.
#include "vst3/blackbox.h"

namespace {

// The position counts pointers from the start of the record, where the interface pointers lie one
// after another.
struct Accepted {
    const Uid* iid;
    int position;
};

// IComponent extends IPluginBase, which extends FUnknown, so one interface pointer at position 0
// answers for all three. IEditController does the same in the controller's list.
const Accepted processorAccepts[] = {
    {&Steinberg_FUnknown_iid, 0},
    {&Steinberg_IPluginBase_iid, 0},
    {&Steinberg_Vst_IComponent_iid, 0},
    {&Steinberg_Vst_IAudioProcessor_iid, 1},
    {&Steinberg_Vst_IProcessContextRequirements_iid, 2},
};
const Accepted controllerAccepts[] = {
    {&Steinberg_FUnknown_iid, 0},
    {&Steinberg_IPluginBase_iid, 0},
    {&Steinberg_Vst_IEditController_iid, 0},
    {&Steinberg_Vst_IMidiMapping_iid, 1},
};

const Uid componentOther = otherLayout(Steinberg_Vst_IComponent_iid);
const Uid editControllerOther = otherLayout(Steinberg_Vst_IEditController_iid);
const Uid midiMappingOther = otherLayout(Steinberg_Vst_IMidiMapping_iid);
// Each list names interfaces of the other object, one of the factory, and accepted identifiers in
// the other platform's byte order, which must not match.
const Uid* const processorRefuses[] = {&Steinberg_Vst_IEditController_iid, &Steinberg_Vst_IMidiMapping_iid,
                                       &Steinberg_IPluginFactory_iid, &componentOther};
const Uid* const controllerRefuses[] = {&Steinberg_Vst_IComponent_iid, &Steinberg_Vst_IAudioProcessor_iid,
                                        &Steinberg_IPluginFactory3_iid, &editControllerOther, &midiMappingOther};

// expectQueries uses up the caller's reference: its last release brings the count to 0, so the
// pointer passed in must not be used or released afterwards.
class Objects : public LoadedBundle {
  protected:
    // Every interface pointer of a record with count 1 answers every accepted
    // identifier with the pointer at its position, raising the one count, and
    // refuses the others with null, leaving the count alone.
    template <std::size_t A, std::size_t R>
    void expectQueries(void* start, const Accepted (&accepts)[A], const Uid* const (&refuses)[R], int interfaces) {
        // Follows the count the record should have, starting with the creator's reference. For the
        // processor, 3 interfaces times 5 accepted identifiers add 15, which makes 16.
        uint32 count = 1;
        for (int through = 0; through < interfaces; ++through) {
            void* self = static_cast<void**>(start) + through;
            for (const Accepted& a : accepts) {
                void* obj = nullptr;
                EXPECT_EQ(query(self, *a.iid, &obj), kResultOk) << "through " << through;
                EXPECT_EQ(obj, static_cast<void*>(static_cast<void**>(start) + a.position)) << "through " << through;
                ++count;
            }
            for (const Uid* iid : refuses) {
                // A non-null start value shows that the refusal clears the pointer.
                void* obj = start;
                EXPECT_EQ(query(self, *iid, &obj), kNoInterface) << "through " << through;
                EXPECT_EQ(obj, nullptr);
            }
        }
        EXPECT_EQ(addRef(start), count + 1) << "one count behind all interfaces";
        // For the processor, addRef has made 17 out of 16. The loop's 16 releases return 16 down
        // to 1, and the one after it returns 0.
        for (uint32 left = count; left > 0; --left)
            EXPECT_EQ(release(start), left);
        EXPECT_EQ(release(start), 0u);
    }
};

TEST_F(Objects, ProcessorInterfacesShareOneRecordAndCount) {
    IComponent* p = createProcessor(factory);
    ASSERT_NE(p, nullptr);
    expectQueries(p, processorAccepts, processorRefuses, 3);
}

TEST_F(Objects, ControllerInterfacesShareOneRecordAndCount) {
    IEditController* c = createController(factory);
    ASSERT_NE(c, nullptr);
    expectQueries(c, controllerAccepts, controllerRefuses, 2);
}

TEST_F(Objects, FUnknownThroughTheAudioProcessorGivesTheRecordStartAndRaisesTheCount) {
    void* audio = nullptr;
    ASSERT_EQ(createByCategory(factory, processorCategory, Steinberg_Vst_IAudioProcessor_iid, &audio), kResultOk);
    void* start = nullptr;
    ASSERT_EQ(query(audio, Steinberg_FUnknown_iid, &start), kResultOk);
    // The audio interface lies at position 1, so the start of the record is one pointer before it.
    EXPECT_EQ(start, static_cast<void*>(static_cast<void**>(audio) - 1));
    EXPECT_EQ(release(audio), 1u) << "the query raised the count from 1 to 2";
    EXPECT_EQ(release(start), 0u);
}

TEST_F(Objects, MidiMappingLiesOneMemberOnAndLeadsBackToTheRecordStart) {
    IEditController* c = createController(factory);
    ASSERT_NE(c, nullptr);
    void* midi = nullptr;
    ASSERT_EQ(query(c, Steinberg_Vst_IMidiMapping_iid, &midi), kResultOk);
    EXPECT_EQ(midi, static_cast<void*>(reinterpret_cast<void**>(c) + 1));
    void* back = nullptr;
    ASSERT_EQ(query(midi, Steinberg_Vst_IEditController_iid, &back), kResultOk);
    EXPECT_EQ(back, static_cast<void*>(c));
    // Creation and the two successful queries make a count of 3, so the releases return 2, 1 and
    // 0, whichever interface they go through.
    EXPECT_EQ(release(back), 2u);
    EXPECT_EQ(release(midi), 1u);
    EXPECT_EQ(release(c), 0u);
}

TEST_F(Objects, AnAddRefThroughOneInterfaceAndTwoReleasesThroughAnotherFreeOnTheSecond) {
    void* audio = nullptr;
    ASSERT_EQ(createByCategory(factory, processorCategory, Steinberg_Vst_IAudioProcessor_iid, &audio), kResultOk);
    // Stepping from position 1 to position 2 by pointer arithmetic, not by a query, leaves the
    // count at 1, so the addRef below makes exactly 2.
    void* context = static_cast<void**>(audio) + 1; // IProcessContextRequirements
    EXPECT_EQ(addRef(audio), 2u);
    EXPECT_EQ(release(context), 1u);
    EXPECT_EQ(release(context), 0u);

    IEditController* c = createController(factory);
    ASSERT_NE(c, nullptr);
    // Reached without a query for the same reason: the count must still be 1 before the addRef.
    void* midi = reinterpret_cast<void**>(c) + 1;
    EXPECT_EQ(addRef(midi), 2u);
    EXPECT_EQ(release(c), 1u);
    EXPECT_EQ(release(c), 0u);
}

} // namespace

namespace {

// A query without a place for the answer: refused through every interface
// of every object, for accepted and refused identifiers alike, and nothing
// is counted.
TEST_F(Objects, AQueryWithoutAnOutPointerIsAnInvalidArgumentAndCountsNothing) {
    IComponent* p = createProcessor(factory);
    IEditController* c = createController(factory);
    ASSERT_TRUE(p && c);
    struct Object {
        void* start;
        int interfaces;
    };
    // Each object accepts some of these and refuses others, yet the answer is the same for all:
    // the missing out pointer is reported ahead of kNoInterface.
    const Uid* const asked[] = {&Steinberg_FUnknown_iid, &Steinberg_Vst_IAudioProcessor_iid,
                                &Steinberg_Vst_IMidiMapping_iid, &Steinberg_IPluginFactory3_iid, &componentOther};
    // The factory has a single interface pointer. It is not released below, as nothing was created
    // or counted for it here.
    for (Object o : {Object{p, 3}, Object{c, 2}, Object{factory, 1}}) {
        for (int through = 0; through < o.interfaces; ++through) {
            void* self = static_cast<void**>(o.start) + through;
            for (const Uid* iid : asked)
                EXPECT_EQ(query(self, *iid, nullptr), kInvalidArgument) << "through " << through;
        }
    }
    // Each record still has only its creation reference, so a single release reaches 0; one
    // counted query would leave 1.
    EXPECT_EQ(release(p), 0u) << "no query counted";
    EXPECT_EQ(release(c), 0u) << "no query counted";
}

} // namespace
