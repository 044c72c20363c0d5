// The processor as a component: its buses, the arrangements and sample sizes it agrees to, what
// setupProcessing and setActive prepare, and what connect hands to the scope sender.
#include "processorfixture.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string busName (const BusInfo& info)
{
	return VST3::StringConvert::convert (info.name);
}

TEST (ProcessorComponent, InitializeAddsOneStereoMainBusEachWay)
{
	DrivenProcessor p;
	ASSERT_EQ (p.component ().getBusCount (kAudio, kInput), 1);
	ASSERT_EQ (p.component ().getBusCount (kAudio, kOutput), 1);
	EXPECT_EQ (p.component ().getBusCount (kEvent, kInput), 0);

	struct Expected
	{
		BusDirection direction;
		const char* name;
	};
	for (const auto& e : {Expected {kInput, "Stereo In"}, Expected {kOutput, "Stereo Out"}})
	{
		BusInfo info {};
		ASSERT_EQ (p.component ().getBusInfo (kAudio, e.direction, 0, info), kResultTrue);
		EXPECT_EQ (busName (info), e.name);
		EXPECT_EQ (info.channelCount, 2);
		EXPECT_EQ (info.busType, kMain);
		EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
		SpeakerArrangement arrangement = 0;
		ASSERT_EQ (p.audio ().getBusArrangement (e.direction, 0, arrangement), kResultTrue);
		EXPECT_EQ (arrangement, SpeakerArr::kStereo);
	}
}

TEST (ProcessorComponent, RefusedSecondInitializeAddsNoBuses)
{
	DrivenProcessor p;
	// Any code but kResultOk passes; the counts below show that no second pair of buses was added
	// on the way to the refusal.
	EXPECT_NE (p.processor->initialize (static_cast<IHostApplication*> (&p.host)), kResultOk);
	EXPECT_EQ (p.component ().getBusCount (kAudio, kInput), 1);
	EXPECT_EQ (p.component ().getBusCount (kAudio, kOutput), 1);
}

TEST (ProcessorComponent, TerminateRemovesTheBuses)
{
	DrivenProcessor p;
	EXPECT_EQ (p.processor->terminate (), kResultOk);
	EXPECT_EQ (p.component ().getBusCount (kAudio, kInput), 0);
	EXPECT_EQ (p.component ().getBusCount (kAudio, kOutput), 0);
}

TEST (ProcessorComponent, NamesTheControllerClass)
{
	DrivenProcessor p;
	TUID cid {};
	ASSERT_EQ (p.component ().getControllerClassId (cid), kResultTrue);
	// The raw TUID is wrapped in a FUID, whose == compares all 16 bytes; comparing the arrays
	// directly would compare addresses.
	EXPECT_TRUE (FUID::fromTUID (cid) == kControllerUID);
}

// One proposal of arrangements. The vector lengths are the bus counts, so an empty vector proposes
// no bus at all in that direction.
struct ArrangementCase
{
	const char* name;
	std::vector<SpeakerArrangement> inputs;
	std::vector<SpeakerArrangement> outputs;
	bool accepted;
};

// googletest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo (const ArrangementCase& c, std::ostream* os)
{
	*os << c.name;
}

class BusArrangements : public ::testing::TestWithParam<ArrangementCase>
{
};

TEST_P (BusArrangements, AcceptsOneMonoOrStereoBusEachWayOnly)
{
	const auto& c = GetParam ();
	DrivenProcessor p;
	// Start from a non-default pair, to see that a refusal changes nothing.
	SpeakerArrangement monoIn = SpeakerArr::kMono;
	SpeakerArrangement monoOut = SpeakerArr::kMono;
	ASSERT_EQ (p.audio ().setBusArrangements (&monoIn, 1, &monoOut, 1), kResultTrue);

	auto inputs = c.inputs;
	auto outputs = c.outputs;
	const tresult result = p.audio ().setBusArrangements (inputs.data (), static_cast<int32> (inputs.size ()),
	                                                       outputs.data (), static_cast<int32> (outputs.size ()));
	EXPECT_EQ (result, c.accepted ? kResultTrue : kResultFalse);

	SpeakerArrangement in = 0;
	SpeakerArrangement out = 0;
	ASSERT_EQ (p.audio ().getBusArrangement (kInput, 0, in), kResultTrue);
	ASSERT_EQ (p.audio ().getBusArrangement (kOutput, 0, out), kResultTrue);
	// A refusal must leave the mono pair in place. The condition also keeps inputs[0] from being
	// read in NoInput, where the vector is empty.
	EXPECT_EQ (in, c.accepted ? c.inputs[0] : SpeakerArr::kMono);
	EXPECT_EQ (out, c.accepted ? c.outputs[0] : SpeakerArr::kMono);
	BusInfo info {};
	ASSERT_EQ (p.component ().getBusInfo (kAudio, kInput, 0, info), kResultTrue);
	// The reported channel count has to follow the arrangement in force: 1 for a mono input and
	// after a refusal, 2 once a stereo input is accepted.
	EXPECT_EQ (info.channelCount, SpeakerArr::getChannelCount (in));
}

// The lambda at the end names the cases in the test list; googletest requires such names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (
    Table, BusArrangements,
    ::testing::Values (
        ArrangementCase {"StereoToStereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true},
        ArrangementCase {"MonoToStereo", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, true},
        ArrangementCase {"StereoToMono", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, true},
        ArrangementCase {"MonoToMono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true},
        ArrangementCase {"TwoInputs", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, false},
        ArrangementCase {"TwoOutputs", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kMono}, false},
        ArrangementCase {"NoInput", {}, {SpeakerArr::kStereo}, false},
        ArrangementCase {"NoOutput", {SpeakerArr::kStereo}, {}, false},
        ArrangementCase {"FivePointOneOutput", {SpeakerArr::kStereo}, {SpeakerArr::k51}, false},
        ArrangementCase {"FivePointOneInput", {SpeakerArr::k51}, {SpeakerArr::kStereo}, false},
        ArrangementCase {"EmptyArrangement", {SpeakerArr::kEmpty}, {SpeakerArr::kStereo}, false},
        ArrangementCase {"ThreeChannelOutput", {SpeakerArr::kStereo}, {SpeakerArr::k30Cine}, false}),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProcessorComponent, ProcessesThirtyTwoBitSamplesOnly)
{
	DrivenProcessor p;
	EXPECT_EQ (p.audio ().canProcessSampleSize (kSample32), kResultTrue);
	EXPECT_EQ (p.audio ().canProcessSampleSize (kSample64), kResultFalse);
	// 7 is neither kSample32 (0) nor kSample64 (1): an unknown size must be refused, not treated
	// as 32-bit.
	EXPECT_EQ (p.audio ().canProcessSampleSize (7), kResultFalse);
}

// One call of setupProcessing and the state expected after it. The scope interval is a sixtieth of
// a second in samples: 44100 / 60 = 735 and 96000 / 60 = 1600.
struct SetupCase
{
	const char* name;
	double sampleRate;
	int32 maxSamplesPerBlock;
	int32 sampleSize;
	tresult result;
	int32 scopeInterval;
	// Follows the maximum block size, except that a maximum of 0 gives 4096.
	std::size_t scratchSize;
};

void PrintTo (const SetupCase& c, std::ostream* os)
{
	*os << c.name;
}

class SetupProcessing : public ::testing::TestWithParam<SetupCase>
{
};

TEST_P (SetupProcessing, SizesRingAndScratchAndFollowsTheSampleRate)
{
	const auto& c = GetParam ();
	DrivenProcessor p;
	// The return value alone does not tell what was prepared: SixtyFourBitRefused answers
	// kResultFalse and still has interval 800 and scratch size 128.
	EXPECT_EQ (p.setup ({c.sampleRate, c.maxSamplesPerBlock}, c.sampleSize), c.result);
	const auto& proc = *p.processor;
	EXPECT_EQ (proc.scopeInterval, c.scopeInterval);
	EXPECT_EQ (proc.inputScratch.size (), c.scratchSize);
	EXPECT_EQ (proc.outputScratch.size (), c.scratchSize);
	// The ring has the same length at all the rates in the table. Its size is asserted first
	// because all_of is true for an empty range.
	ASSERT_EQ (proc.scopeRing.size (), 16384u);
	EXPECT_TRUE (std::all_of (proc.scopeRing.begin (), proc.scopeRing.end (), [] (float s) { return s == 0.0f; }));
	EXPECT_EQ (proc.scopeWrite, 0u);
	// The engine is set up even when the setup is refused.
	const double engineRate = c.sampleRate > 1000.0 ? c.sampleRate : 48000.0;
	// At 30 Hz the engine falls back to 48000 while the scope interval follows the rate given: 30
	// / 60 = 0.5 comes out as 1, not 800.
	EXPECT_EQ (proc.engine.sampleRate, engineRate);
}

INSTANTIATE_TEST_SUITE_P (
    Table, SetupProcessing,
    ::testing::Values (SetupCase {"At44100", 44100.0, 512, kSample32, kResultOk, 735, 512},
                       SetupCase {"At48000", 48000.0, 256, kSample32, kResultOk, 800, 256},
                       SetupCase {"At96000", 96000.0, 1024, kSample32, kResultOk, 1600, 1024},
                       SetupCase {"NoMaximumBlock", 48000.0, 0, kSample32, kResultOk, 800, 4096},
                       SetupCase {"At30Hz", 30.0, 64, kSample32, kResultOk, 1, 64},
                       SetupCase {"SixtyFourBitRefused", 48000.0, 128, kSample64, kResultFalse, 800, 128}),
    [] (const auto& info) { return std::string (info.param.name); });

// The block of 300 samples stays below the interval of 800, so the counter simply reaches 300. No
// activation follows the new setup, because activation sets the counter to 0 and would hide what
// setupProcessing leaves.
TEST (ProcessorComponent, SetupProcessingRestartsTheRingButKeepsTheSendCounter)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 512});
	block->fillInput (0.25f);
	block->run (p.audio (), 300);
	ASSERT_EQ (p.processor->scopeCounter, 300);
	p.deactivate ();
	p.setup ({44100.0, 512});
	EXPECT_EQ (p.processor->scopeWrite, 0u);
	EXPECT_EQ (p.processor->scopeCounter, 300);
	EXPECT_EQ (p.processor->scopeRing[0], 0.0f);
}

// The counterpart of the test above: activation clears the samples and the counter but not the
// position, while setupProcessing resets the position and not the counter.
TEST (ProcessorComponent, ReactivationClearsTheRingButKeepsItsWritePosition)
{
	DrivenProcessor p;
	auto block = p.start ({48000.0, 512});
	block->fillInput (0.5f);
	block->run (p.audio (), 100);
	// 100 samples fill indices 0 to 99, so the next write goes to 100.
	ASSERT_EQ (p.processor->scopeWrite, 100u);
	ASSERT_EQ (p.processor->scopeRing[99], 0.5f);
	p.deactivate ();
	EXPECT_EQ (p.processor->scopeRing[99], 0.5f) << "deactivation keeps the ring";
	p.activate ();
	EXPECT_EQ (p.processor->scopeWrite, 100u);
	EXPECT_EQ (p.processor->scopeCounter, 0);
	const auto& ring = p.processor->scopeRing;
	EXPECT_TRUE (std::all_of (ring.begin (), ring.end (), [] (float s) { return s == 0.0f; }));
}

TEST (ProcessorComponent, ConnectHandsThePeerToTheScopeSenderEvenWhenTheBaseRefuses)
{
	// The message road makes the sender's peer visible: its queue-opened message goes there.
	DrivenProcessor p ({false, true});
	auto second = owned (new ScopeCollector);
	EXPECT_EQ (p.processor->connect (second), kResultFalse) << "already connected to the first";
	p.setup ();
	p.activate ();
	// The queue opened at activation is announced to the peer last given to connect, although that
	// connect was refused.
	EXPECT_TRUE (p.collector->opened.empty ());
	ASSERT_EQ (second->opened.size (), 1u);
	EXPECT_EQ (second->opened[0].userContextID, kScopeContextId);
	p.deactivate ();
	// second is declared after p and so goes out of scope before it; the processor is disconnected
	// from it while both still exist.
	p.processor->disconnect (second);
}

TEST (ProcessorComponent, DisconnectClosesTheScopeQueue)
{
	DrivenProcessor p;
	p.setup ();
	p.activate ();
	ASSERT_EQ (p.collector->opened.size (), 1u);
	p.deactivate ();
	// Deactivation closes the queue that activation opened, so the next activation opens a second
	// one rather than reusing it.
	ASSERT_EQ (p.collector->closed.size (), 1u);
	p.activate ();
	ASSERT_EQ (p.collector->opened.size (), 2u);
	// The processor is still active here, so the second close comes from disconnect and not from a
	// deactivation.
	EXPECT_EQ (p.processor->disconnect (p.collector), kResultOk);
	EXPECT_EQ (p.collector->closed.size (), 2u);
	EXPECT_EQ (p.host.openQueueCount (), 0u);
	// setActive is called past the fixture, so the fixture's active flag is set by hand to match.
	p.processor->setActive (false);
	p.active = false;
	p.processor->connect (p.collector); // for the fixture's teardown
}

} // namespace
} // namespace Dovren::Test
