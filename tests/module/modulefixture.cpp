/*
 * Holds the test program's loaded module and builds connected processor and controller pairs from
 * its factory. A global test environment fills a shared record with the module or the load error,
 * and the accessors and the PluginPair constructor read it from there. The constructor creates,
 * initialises and connects a pair, start brings it into processing, and stop and the destructor
 * take it down again. The factory lookup asks the system loader instead, which works while the
 * environment still holds the module.
 */
#include "modulefixture.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Dovren::Test {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct LoadedBundle
{
	VST3::Hosting::Module::Ptr module;
	std::string error;
};

LoadedBundle& bundle ()
{
	static LoadedBundle loaded;
	return loaded;
}

// Loads the bundle before the first test and unloads it (the module's exit call) after the last, as
// a host does at start and shut-down.
struct BundleEnvironment : ::testing::Environment
{
	void SetUp () override
	{
		// A failed load leaves the module null and the message in error. No assertion stops the
		// run here, so tests must check loadedModule themselves.
		bundle ().module = VST3::Hosting::Module::create (ORVIK_BUNDLE_PATH, bundle ().error);
	}
	void TearDown () override { bundle ().module.reset (); }
};

// Registration happens during static initialisation, ahead of RUN_ALL_TESTS, and googletest takes
// over the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment (new BundleEnvironment);

} // namespace

VST3::Hosting::Module::Ptr loadedModule () { return bundle ().module; }
const std::string& moduleLoadError () { return bundle ().error; }

#if defined(_WIN32)
GetFactoryProc loadedFactoryEntry (std::string& error)
{
	// The bundle path is the build's own, written with forward slashes: the loader takes them.
	const std::string path = std::string (ORVIK_BUNDLE_PATH) + "/Contents/x86_64-win/OrvikVelmo.vst3";
	// GetModuleHandleA finds only a module that is already loaded and adds no reference, so
	// nothing is freed afterwards.
	HMODULE handle = GetModuleHandleA (path.c_str ());
	if (!handle)
	{
		error = path + " is not loaded (error " + std::to_string (GetLastError ()) + ")";
		return nullptr;
	}
	return reinterpret_cast<GetFactoryProc> (
	    reinterpret_cast<void*> (GetProcAddress (handle, "GetPluginFactory")));
}

FIDString editorPlatformType () { return kPlatformTypeHWND; }
#else
GetFactoryProc loadedFactoryEntry (std::string& error)
{
	const std::string path = std::string (ORVIK_BUNDLE_PATH) + "/Contents/x86_64-linux/OrvikVelmo.so";
	// RTLD_NOLOAD makes dlopen answer null instead of loading the library itself, so a handle
	// proves that the module was already there.
	void* handle = dlopen (path.c_str (), RTLD_NOW | RTLD_NOLOAD);
	if (!handle)
	{
		error = dlerror ();
		return nullptr;
	}
	auto entry = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));
	// Only a second reference: the fixture's own keeps the module loaded.
	dlclose (handle);
	return entry;
}

FIDString editorPlatformType () { return kPlatformTypeX11EmbedWindowID; }
#endif

const VST3::UID& expectedProcessorUID ()
{
	static const auto uid = VST3::UID::fromTUID (FUID (0x4B9E2D71, 0xA6034C58, 0x9E17F3B2, 0x5C80D64A));
	return uid;
}

const VST3::UID& expectedControllerUID ()
{
	static const auto uid = VST3::UID::fromTUID (FUID (0xD3527A0E, 0x61BF4E93, 0x8A2C05F7, 0x3E94B1C6));
	return uid;
}

//------------------------------------------------------------------------
PluginPair::PluginPair (TestHost& host) : host (host)
{
	auto module = loadedModule ();
	if (!module)
		return;
	const auto& factory = module->getFactory ();
	component = factory.createInstance<IComponent> (expectedProcessorUID ());
	if (!component)
		return;
	processor = U::cast<IAudioProcessor> (component);

	// The controller class comes from the component's own answer, not from expectedControllerUID;
	// without an answer the controller stays null.
	TUID controllerClass {};
	if (component->getControllerClassId (controllerClass) == kResultTrue)
		controller = factory.createInstance<IEditController> (VST3::UID::fromTUID (controllerClass));

	auto* context = static_cast<IHostApplication*> (&host);
	component->initialize (context);
	if (!controller)
		return;
	controller->initialize (context);

	// The host's order: connect both ends through proxies, then hand the processor's state over.
	auto processorPoint = U::cast<IConnectionPoint> (component);
	auto controllerPoint = U::cast<IConnectionPoint> (controller);
	if (processorPoint && controllerPoint)
	{
		processorSide = owned (new ConnectionProxy (processorPoint));
		controllerSide = owned (new ConnectionProxy (controllerPoint));
		processorSide->connect (controllerPoint);
		controllerSide->connect (processorPoint);
	}
	if (host.features.dataExchange)
		host.setDataExchangeReceiver (controller);
}

PluginPair::~PluginPair ()
{
	// Processing ends before the connections and the plug-in objects go. The null checks cover a
	// pair whose constructor returned early.
	stop ();
	if (processorSide)
		processorSide->disconnect ();
	if (controllerSide)
		controllerSide->disconnect ();
	if (controller)
		controller->terminate ();
	if (component)
		component->terminate ();
	host.setDataExchangeReceiver (nullptr);
}

OrvikVelmoController& PluginPair::controllerState () const
{
	// The cast is unchecked: the pair must have a controller.
	return *static_cast<OrvikVelmoController*> (controller.get ());
}

void PluginPair::start (double sampleRate, int32 maxSamples)
{
	// Arrangements and setup are given while the component is inactive, because activation
	// prepares for the agreed format; setActive must then come before setProcessing.
	SpeakerArrangement in = SpeakerArr::kStereo;
	SpeakerArrangement out = SpeakerArr::kStereo;
	processor->setBusArrangements (&in, 1, &out, 1);
	ProcessSetup setup {kRealtime, kSample32, maxSamples, sampleRate};
	processor->setupProcessing (setup);
	component->activateBus (kAudio, kInput, 0, true);
	component->activateBus (kAudio, kOutput, 0, true);
	component->setActive (true);
	processor->setProcessing (true);
	started = true;
}

void PluginPair::stop ()
{
	// Lets the destructor call stop after a test has already done so.
	if (!started)
		return;
	processor->setProcessing (false);
	component->setActive (false);
	started = false;
}

} // namespace Dovren::Test
