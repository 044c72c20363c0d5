// Scope blocks in a host that offers neither the data-exchange API nor a run loop for the plug-in
// factory, only a Linux::IRunLoop through the editor's IPlugFrame (Ardour does not call
// IPluginFactory3::setHostContext at all; JUCE hosts call it with a context without a run loop).
// The blocks then travel as messages from a module timer that the open editors' run loops serve.
#include "editorfixture.h"

#include "support/hostblock.h"
#if ORVIK_HAVE_REALTIME_PROBE
#include "support/realtimeprobe.h"
#endif

#include "pluginterfaces/base/ipluginbase.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <ostream>
#include <vector>

extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit ();

namespace Dovren::Test {
namespace {

using namespace Steinberg;

constexpr HostFeatures kFrameRunLoopOnly {false, false};
constexpr int32 kBlock = 512; // at 48 kHz a scope block goes out every second block

// The host's audio work done on the test's thread, between slices of the run loop: blocks of a
// test signal through the processor, keeping the mono mix of everything it put out.
class SyncAudio
{
public:
	explicit SyncAudio (PluginInstance& instance) : instance (instance), block (instance.processorComponent (), kBlock)
	{
		instance.audioProcessor ().setProcessing (true);
	}
	~SyncAudio () { instance.audioProcessor ().setProcessing (false); }

	// Processes blocks in pairs, so that each pair ends with one send attempt. Returns the heap
	// allocations made inside the process calls (0 where they cannot be counted).
	std::uint64_t processPairs (int pairs)
	{
		std::uint64_t allocations = 0;
		for (int b = 0; b < 2 * pairs; ++b)
		{
			for (int32 i = 0; i < kBlock; ++i, ++frame)
			{
				block.in (0)[i] = 0.5f * static_cast<float> (std::sin (0.013 * frame));
				block.in (1)[i] = 0.3f * static_cast<float> (std::sin (0.0041 * frame)) - 0.1f;
			}
#if ORVIK_HAVE_REALTIME_PROBE
			RealtimeProbe probe;
#endif
			EXPECT_EQ (block.run (instance.audioProcessor (), kBlock), kResultOk);
#if ORVIK_HAVE_REALTIME_PROBE
			allocations += probe.counts ().allocations;
#endif
			for (int32 i = 0; i < kBlock; ++i)
				mono.push_back ((block.out (0)[i] + block.out (1)[i]) * 0.5f);
		}
		return allocations;
	}

	std::vector<float> mono;

private:
	PluginInstance& instance;
	HostBlock block;
	std::uint64_t frame = 0;
};

// The controller's newest block is the newest 2048 samples of the mono mix, bit for bit, and the
// 1024 samples new in it ended the history ring.
void expectNewestBlockIsTheMix (const OrvikVelmoController& c, const std::vector<float>& mono)
{
	ASSERT_GE (mono.size (), 2048u);
	EXPECT_EQ (c.scopeCount, 2048u);
	EXPECT_EQ (c.scopeSampleRate, 48000.f);
	EXPECT_EQ (std::memcmp (c.scopeSamples, mono.data () + mono.size () - 2048, 2048 * sizeof (float)), 0);
	for (int32 k = 0; k < 1024; ++k)
		ASSERT_EQ (c.historyRing[(c.historyWrite + 8192 - 1024 + k) % 8192], mono[mono.size () - 1024 + k]) << k;
}

struct HostPattern
{
	const char* name;
	bool factoryContextWithoutRunLoop;
};

void PrintTo (const HostPattern& p, std::ostream* os)
{
	*os << p.name;
}

class FrameRunLoopRoad : public EditorWindowTest, public ::testing::WithParamInterface<HostPattern>
{
};

TEST_P (FrameRunLoopRoad, BlocksArriveWhileTheEditorIsOpenAndOnlyThen)
{
	// A host that hands the factory a context does so once, before it creates any instance.
	TestHost factoryHost (kFrameRunLoopOnly);
	IPtr<IPluginFactory> factory = owned (GetPluginFactory ());
	std::unique_ptr<ScopedFactoryContext> context;
	if (GetParam ().factoryContextWithoutRunLoop)
		context = std::make_unique<ScopedFactoryContext> (factory, static_cast<Vst::IHostApplication*> (&factoryHost));

	PluginInstance instance (kFrameRunLoopOnly);
	ASSERT_TRUE (instance.ok ());
	const OrvikVelmoController& c = *instance.controller ();
	SyncAudio audio (instance);

	// No editor: nothing serves the timer, the queue's six blocks fill and stay unsent.
	EXPECT_EQ (audio.processPairs (10), 0u);
	run (100);
	EXPECT_EQ (c.blocksReceived, 0u);
	EXPECT_EQ (runLoop.timerCount (), 0u);

	EditorWindow window (*display, runLoop);
	open (window, instance);
	EXPECT_EQ (c.blocksReceived, 6u) << "the six waiting blocks go out as soon as the editor is open";
	for (int pair = 1; pair <= 4; ++pair)
	{
		SCOPED_TRACE (pair);
		EXPECT_EQ (audio.processPairs (1), 0u);
		run (50); // three lamp ticks
		EXPECT_EQ (c.blocksReceived, 6u + pair);
		expectNewestBlockIsTheMix (c, audio.mono);
	}

	// Held past the close, so that what is registered afterwards is what the removal left.
	IPtr<IPlugView> view = window.plugView ();
	window.close ();
	EXPECT_EQ (runLoop.timerCount (), 0u) << "the frame's run loop used after the frame was gone";
	EXPECT_EQ (runLoop.eventHandlerCount (), 0u);
	view = nullptr;
	EXPECT_EQ (audio.processPairs (10), 0u);
	run (100);
	EXPECT_EQ (c.blocksReceived, 10u);
}

INSTANTIATE_TEST_SUITE_P (Hosts, FrameRunLoopRoad,
                          ::testing::Values (HostPattern {"NoFactoryContext", false},
                                             HostPattern {"FactoryContextWithoutRunLoop", true}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorWindowTest, FrameRunLoopRoadSurvivesReactivationReopeningAndClosingWhileAudioRuns)
{
	PluginInstance instance (kFrameRunLoopOnly);
	ASSERT_TRUE (instance.ok ());
	const OrvikVelmoController& c = *instance.controller ();
	pumped = {&instance};
	instance.startAudio ();
	for (int i = 0; i < 5; ++i)
	{
		SCOPED_TRACE (i);
		EditorWindow window (*display, runLoop);
		open (window, instance);
		const auto atOpen = c.blocksReceived;
		run (400);
		EXPECT_GT (c.blocksReceived, atOpen + 5) << "about 47 blocks a second";

		// The host stops processing, deactivates and reactivates the processor under the open
		// editor: the queue's timer goes with the old queue and comes with the new one.
		const std::size_t timersOpen = runLoop.timerCount ();
		instance.stopAudio ();
		instance.processorComponent ().setActive (false);
		EXPECT_EQ (runLoop.timerCount (), timersOpen - 1);
		instance.processorComponent ().setActive (true);
		EXPECT_EQ (runLoop.timerCount (), timersOpen);
		instance.startAudio ();
		const auto reactivated = c.blocksReceived;
		run (400);
		EXPECT_GT (c.blocksReceived, reactivated + 5);

		window.close (); // while the audio thread sends
		EXPECT_EQ (runLoop.timerCount (), 0u);
		EXPECT_EQ (runLoop.eventHandlerCount (), 0u);
		const auto closed = c.blocksReceived;
		run (100);
		EXPECT_EQ (c.blocksReceived, closed);
	}
	instance.stopAudio ();
	pumped.clear ();
}

// A host unloads the module after an editor was open on this road, then loads it again.
TEST_F (EditorWindowTest, FrameRunLoopRoadWorksAgainAfterTheModuleWasLeft)
{
	// An instance with its editor open, two scope blocks through it, and everything closed again.
	auto sendTwoBlocks = [this] {
		PluginInstance instance (kFrameRunLoopOnly);
		EditorWindow window (*display, runLoop);
		open (window, instance);
		SyncAudio audio (instance);
		audio.processPairs (2);
		run (50);
		EXPECT_EQ (instance.controller ()->blocksReceived, 2u);
		expectNewestBlockIsTheMix (*instance.controller (), audio.mono);
	};
	sendTwoBlocks ();
	ASSERT_TRUE (ModuleExit ());
	EXPECT_EQ (runLoop.timerCount (), 0u);
	EXPECT_EQ (runLoop.eventHandlerCount (), 0u);
	void* self = dlopen (nullptr, RTLD_NOW);
	ASSERT_TRUE (ModuleEntry (self));
	dlclose (self);
	useBundleResources (describedTemplate ().bundle);
	sendTwoBlocks ();
}

} // namespace
} // namespace Dovren::Test
