// The built bundle as a host meets it: the factory's entries, its instances, a processing session
// between the two components and the scope data on every road a host can offer.
#include "modulefixture.h"

#include "processor/orvikids.h"
#include "support/streams.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstdataexchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Dovren::Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct Module : ::testing::Test
{
	void SetUp () override
	{
		module = loadedModule ();
		ASSERT_TRUE (module) << moduleLoadError ();
	}
	VST3::Hosting::Module::Ptr module;
	IPluginFactory& factory () { return *module->getFactory ().get (); }
};

//------------------------------------------------------------------------
TEST_F (Module, FactoryNamesTheVendorWithUnicodeFlags)
{
	PFactoryInfo info {};
	ASSERT_EQ (factory ().getFactoryInfo (&info), kResultOk);
	EXPECT_STREQ (info.vendor, "ORVIK VST");
	EXPECT_STREQ (info.url, "https://orvikvelmo.example");
	EXPECT_STREQ (info.email, "mailto:support@orvikvelmo.example");
	EXPECT_EQ (info.flags, 16);
}

struct ClassEntry
{
	const VST3::UID& (*cid) ();
	const char* category;
	const char* name;
	uint32 classFlags;
	const char* subCategories;
};

const ClassEntry kClassEntries[] = {
    {expectedProcessorUID, "Audio Module Class", "OrvikVelmo", 1, "Fx|EQ"},
    {expectedControllerUID, "Component Controller Class", "OrvikVelmoController", 0, ""},
};

TEST_F (Module, FactoryRegistersProcessorThenController)
{
	ASSERT_EQ (factory ().countClasses (), 2);
	auto factory2 = U::cast<IPluginFactory2> (&factory ());
	ASSERT_TRUE (factory2);
	for (int32 index = 0; index < 2; ++index)
	{
		const auto& entry = kClassEntries[index];
		PClassInfo2 info {};
		ASSERT_EQ (factory2->getClassInfo2 (index, &info), kResultOk) << index;
		EXPECT_EQ (VST3::UID::fromTUID (info.cid), entry.cid ()) << index;
		EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances) << index;
		EXPECT_STREQ (info.category, entry.category) << index;
		EXPECT_STREQ (info.name, entry.name) << index;
		EXPECT_EQ (info.classFlags, entry.classFlags) << index;
		EXPECT_STREQ (info.subCategories, entry.subCategories) << index;
		EXPECT_STREQ (info.vendor, "") << index;
		EXPECT_STREQ (info.version, "1.0.0.0") << index;
		EXPECT_STREQ (info.sdkVersion, "VST 3.8.1") << index;

		// The plain entry that older hosts read carries the same id, category and name.
		PClassInfo plain {};
		ASSERT_EQ (factory ().getClassInfo (index, &plain), kResultOk) << index;
		EXPECT_EQ (VST3::UID::fromTUID (plain.cid), entry.cid ()) << index;
		EXPECT_STREQ (plain.name, entry.name) << index;
	}
	PClassInfo2 beyond {};
	EXPECT_NE (factory2->getClassInfo2 (2, &beyond), kResultOk);
}

TEST_F (Module, ClassIdsReadAsTheirFourWords)
{
	// In the platform's own notation: the bytes as they are on Linux, read as a COM GUID on
	// Windows, whose FUID keeps its words in that layout. Either way the four words read in order.
	EXPECT_EQ (expectedProcessorUID ().toString (), "4B9E2D71A6034C589E17F3B25C80D64A");
	EXPECT_EQ (expectedControllerUID ().toString (), "D3527A0E61BF4E938A2C05F73E94B1C6");
	EXPECT_EQ (VST3::UID::fromTUID (kProcessorUID.toTUID ()), expectedProcessorUID ());
	EXPECT_EQ (VST3::UID::fromTUID (kControllerUID.toTUID ()), expectedControllerUID ());
}

TEST_F (Module, CreatesOnlyItsOwnClasses)
{
	const TUID unknown = INLINE_UID (0x4B9E2D71, 0xA6034C58, 0x9E17F3B2, 0x5C80D64B);
	void* obj = reinterpret_cast<void*> (1);
	EXPECT_NE (factory ().createInstance (unknown, IComponent::iid, &obj), kResultOk);
	EXPECT_EQ (obj, nullptr);

	// The processor is no controller, and the controller no processor.
	obj = reinterpret_cast<void*> (1);
	EXPECT_NE (factory ().createInstance (expectedProcessorUID ().data (), IEditController::iid, &obj),
	           kResultOk);
	EXPECT_EQ (obj, nullptr);
	obj = reinterpret_cast<void*> (1);
	EXPECT_NE (factory ().createInstance (expectedControllerUID ().data (), IAudioProcessor::iid, &obj),
	           kResultOk);
	EXPECT_EQ (obj, nullptr);
}

TEST_F (Module, EveryFactoryCallGivesTheSameFactory)
{
	std::string error;
	auto getFactory = loadedFactoryEntry (error);
	ASSERT_NE (getFactory, nullptr) << error;

	IPluginFactory* first = getFactory ();
	const uint32 refsAfterFirst = first->addRef () - 1;
	first->release ();
	IPluginFactory* second = getFactory ();
	EXPECT_EQ (second, first);
	EXPECT_EQ (second, module->getFactory ().get ().get ());
	EXPECT_EQ (second->addRef () - 1, refsAfterFirst + 1);
	second->release ();
	second->release ();
	first->release ();
}

TEST_F (Module, ProcessorNamesTheControllerClass)
{
	auto component = module->getFactory ().createInstance<IComponent> (expectedProcessorUID ());
	ASSERT_TRUE (component);
	EXPECT_TRUE (U::cast<IAudioProcessor> (component));
	TUID controllerClass {};
	ASSERT_EQ (component->getControllerClassId (controllerClass), kResultTrue);
	EXPECT_EQ (VST3::UID::fromTUID (controllerClass), expectedControllerUID ());

	auto controller = module->getFactory ().createInstance<IEditController> (expectedControllerUID ());
	ASSERT_TRUE (controller);
	EXPECT_TRUE (U::cast<IDataExchangeReceiver> (controller));
}

//------------------------------------------------------------------------
// A test signal: a different tone in each channel, so that the mono mix is neither channel.
void fillTones (HostBlock& block, int32 numSamples, int64 start)
{
	for (int32 i = 0; i < numSamples; ++i)
	{
		const double t = static_cast<double> (start + i) / 48000.0;
		block.in (0)[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 440.0 * t));
		block.in (1)[i] = static_cast<float> (0.25 * std::sin (2.0 * M_PI * 3000.0 * t));
	}
}

TEST_F (Module, ProcessesWithParameterChangesAndHandsItsStateToTheController)
{
	TestHost host ({true, false});
	PluginPair pair (host);
	ASSERT_TRUE (pair.processor && pair.controller);
	pair.start (48000.0, 512);

	HostBlock block (*pair.component, 512);
	block.addInput (kSilkyHighsId, 1.0);
	block.addInput (kFocusedMidsId, 0.5);
	block.addInput (kTightBassId, 10.0 / 40.0);
	bool metered = false;
	for (int n = 0; n < 40; ++n)
	{
		fillTones (block, 512, n * 512);
		ASSERT_EQ (block.run (*pair.processor, 512), kResultOk);
		if (auto peak = block.lastOutput (kOutputPeakId))
			metered = metered || *peak > 0.0;
	}
	EXPECT_TRUE (metered) << "no Output Peak written for a signal";

	auto state = owned (new MemoryStream);
	ASSERT_EQ (pair.component->getState (state), kResultOk);
	state->seek (0, IBStream::kIBSeekSet, nullptr);
	ASSERT_EQ (pair.controller->setComponentState (state), kResultOk);
	EXPECT_EQ (pair.controller->getParamNormalized (kSilkyHighsId), 1.0);
	EXPECT_EQ (pair.controller->getParamNormalized (kFocusedMidsId), 0.5);
	EXPECT_EQ (pair.controller->getParamNormalized (kTightBassId), 0.25);
}

//------------------------------------------------------------------------
struct SharedStateCase
{
	const char* name;
	std::vector<std::uint8_t> stream;
	tresult result;
	std::int32_t steps[3]; // what both sides end with
};

std::vector<std::uint8_t> plusBytes (std::vector<std::uint8_t> bytes, std::size_t extra)
{
	bytes.resize (bytes.size () + extra, 0x5A);
	return bytes;
}

// The host hands the processor's stream to both components; whatever it holds, the controller
// must end up showing the knobs that the processor plays. Both start from a restored 10, 10, 10,
// so that a knob left alone on one side would show.
TEST_F (Module, ProcessorAndControllerEndWithTheSameKnobsFromAnyStream)
{
	const SharedStateCase cases[] = {
	    {"full stream", int32Bytes ({1, 41, 4, 20, 40}), kResultOk, {4, 20, 40}},
	    {"eleven positions", int32Bytes ({1, 11, 5, 10, 3}), kResultOk, {20, 40, 12}},
	    {"out of range", int32Bytes ({1, 41, 57, -3, 40}), kResultOk, {40, 0, 40}},
	    {"ends after the first knob", int32Bytes ({1, 41, 8}), kResultOk, {8, 0, 0}},
	    {"ends inside the second knob", plusBytes (int32Bytes ({1, 41, 8}), 2), kResultOk, {8, 0, 0}},
	    {"ends after two knobs", int32Bytes ({1, 41, 8, 30}), kResultOk, {8, 30, 0}},
	    {"version and count only", int32Bytes ({1, 41}), kResultOk, {0, 0, 0}},
	    {"version only", int32Bytes ({1}), kResultOk, {0, 0, 0}},
	    {"torn count", plusBytes (int32Bytes ({1}), 3), kResultOk, {0, 0, 0}},
	    {"torn version", {1, 0, 0}, kResultFalse, {10, 10, 10}},
	    {"empty", {}, kResultFalse, {10, 10, 10}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		TestHost host;
		PluginPair pair (host);
		ASSERT_TRUE (pair.component && pair.controller);
		ASSERT_EQ (pair.component->setState (int32Stream ({1, 41, 10, 10, 10})), kResultOk);
		ASSERT_EQ (pair.controller->setComponentState (int32Stream ({1, 41, 10, 10, 10})), kResultOk);

		EXPECT_EQ (pair.component->setState (byteStream (c.stream)), c.result);
		EXPECT_EQ (pair.controller->setComponentState (byteStream (c.stream)), c.result);

		// What the processor plays is what it writes back.
		auto written = owned (new MemoryStream);
		ASSERT_EQ (pair.component->getState (written), kResultOk);
		const auto bytes = bytesOf (*written);
		ASSERT_EQ (bytes.size (), 20u);
		for (int k = 0; k < 3; ++k)
		{
			std::int32_t playing = 0;
			std::memcpy (&playing, bytes.data () + 8 + 4 * k, 4);
			EXPECT_EQ (playing, c.steps[k]) << "processor, knob " << k;
			EXPECT_EQ (pair.controller->getParamNormalized (static_cast<ParamID> (k)), c.steps[k] / 40.0)
			    << "controller, knob " << k;
		}
	}
}

//------------------------------------------------------------------------
struct Road
{
	const char* name;
	HostFeatures features;
	bool delivers;
	bool viaApi; // the processor's queue was opened through the host's data-exchange API
};

void PrintTo (const Road& road, std::ostream* os) { *os << road.name; }

struct ScopeRoads : Module, ::testing::WithParamInterface<Road>
{
};

// 48 kHz in blocks of 512: a send is attempted every second block (interval 800) with 1024 new
// samples, so eight blocks send four blocks and every processed sample is new in exactly one.
constexpr int32 kBlockSize = 512;
constexpr int kBlocks = 8;

TEST_P (ScopeRoads, ControllerReceivesTheProcessedMonoMix)
{
	const Road& road = GetParam ();
	TestHost host (road.features);
	// A host that has a run loop hands it to the factory once, before it creates instances.
	ScopedFactoryContext context (module->getFactory ().get (),
	                              static_cast<IHostApplication*> (&host));
	PluginPair pair (host);
	ASSERT_TRUE (pair.processor && pair.controller);
	pair.start (48000.0, kBlockSize);

	HostBlock block (*pair.component, kBlockSize);
	block.addInput (kSilkyHighsId, 0.75);
	std::vector<float> mono;
	for (int n = 0; n < kBlocks; ++n)
	{
		fillTones (block, kBlockSize, n * kBlockSize);
		ASSERT_EQ (block.run (*pair.processor, kBlockSize), kResultOk);
		for (int32 i = 0; i < kBlockSize; ++i)
			mono.push_back ((block.out (0)[i] + block.out (1)[i]) * 0.5f);
		// What a host's user-interface thread does between audio blocks.
		host.sendMainThreadBlocks ();
		host.fireTimers ();
	}

	// Which road was taken: a queue at the host's API, or the message fallback's timer.
	EXPECT_EQ (host.openQueueCount (), road.viaApi ? 1u : 0u);
	if (road.delivers && !road.viaApi)
	{
		EXPECT_GE (host.timerCount (), 1u);
	}

	const auto& c = pair.controllerState ();
	if (!road.delivers)
	{
		EXPECT_EQ (c.blocksReceived, 0u);
		EXPECT_EQ (c.scopeCount, 0u);
		EXPECT_EQ (c.historyWrite, 0);
		return;
	}
	EXPECT_EQ (c.blocksReceived, 4u);
	EXPECT_EQ (c.scopeSampleRate, 48000.f);
	ASSERT_EQ (c.scopeCount, 2048u);
	const std::size_t windowStart = mono.size () - 2048;
	for (std::size_t k = 0; k < 2048; ++k)
		ASSERT_EQ (c.scopeSamples[k], mono[windowStart + k]) << "window sample " << k;
	ASSERT_EQ (c.historyWrite, static_cast<int32> (mono.size ()));
	for (std::size_t k = 0; k < mono.size (); ++k)
		ASSERT_EQ (c.historyRing[k], mono[k]) << "history sample " << k;
}

INSTANTIATE_TEST_SUITE_P (
    EveryHost, ScopeRoads,
    ::testing::Values (Road {"DataExchangeApi", {true, false}, true, true}
// The message road's timer runs on the host's run loop on Linux; on Windows it is a system timer
// that needs a message loop, which these tests do not run.
#if SMTG_OS_LINUX
                       ,
                       Road {"MessagesOnTheRunLoop", {false, true}, true, false},
                       Road {"ApiAndRunLoop", {true, true}, true, true},
                       // No editor is open here, whose frame's run loop would serve the queue.
                       Road {"Neither", {false, false}, false, false}
#endif
                       ),
    [] (const ::testing::TestParamInfo<Road>& info) { return std::string (info.param.name); });

//------------------------------------------------------------------------
TEST_F (Module, ControllerOpensItsEditorFromTheBundle)
{
	TestHost host;
	PluginPair pair (host);
	ASSERT_TRUE (pair.controller);
	IPtr<IPlugView> view = owned (pair.controller->createView ("editor"));
	ASSERT_TRUE (view);
	EXPECT_EQ (view->isPlatformTypeSupported (editorPlatformType ()), kResultTrue);
	ViewRect size {};
	EXPECT_EQ (view->getSize (&size), kResultOk);
	// The UI description was found in the bundle's resources: its template gives the size.
	EXPECT_GT (size.getWidth (), 0);
	EXPECT_GT (size.getHeight (), 0);
	EXPECT_FALSE (pair.controller->createView ("Editor"));
}

} // namespace
} // namespace Dovren::Test
