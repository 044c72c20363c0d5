// The built bundle, loaded once per test program through the SDK's hosting Module exactly as a
// host loads it (dlopen and ModuleEntry, or LoadLibrary and InitDll; then GetPluginFactory), and a plug-in instance pair made from its
// factory: processor and controller initialised with a test host and connected through the SDK's
// connection proxies.
#pragma once

#include "controller/controller.h"
#include "support/hostblock.h"
#include "support/testhost.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "public.sdk/source/vst/hosting/connectionproxy.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <string>

namespace Dovren::Test {

// The loaded bundle; null (with the loader's message) when it could not be loaded.
VST3::Hosting::Module::Ptr loadedModule ();
const std::string& moduleLoadError ();
// The bundle's GetPluginFactory, looked up in its shared object through the system's loader
// (not the SDK's hosting code) while the fixture keeps it loaded; null with the loader's message.
GetFactoryProc loadedFactoryEntry (std::string& error);
// The window type that the editor is made for on this platform.
Steinberg::FIDString editorPlatformType ();

// The class IDs spelled out from their four words, apart from the shared header.
const VST3::UID& expectedProcessorUID ();
const VST3::UID& expectedControllerUID ();

// One processor and one controller from the module's factory, set up as a host does. The
// controller object is read directly for its receive state: the bundle is built from the same
// headers and flags as this test, so the layout is the same.
class PluginPair
{
public:
	explicit PluginPair (TestHost& host);
	~PluginPair ();

	TestHost& host;
	Steinberg::IPtr<Steinberg::Vst::IComponent> component;
	Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
	Steinberg::IPtr<Steinberg::Vst::IEditController> controller;

	OrvikVelmoController& controllerState () const;

	// Stereo in and out, 32-bit, the rate and block size given; then active and processing.
	void start (double sampleRate, Steinberg::int32 maxSamples);
	void stop ();

private:
	Steinberg::IPtr<Steinberg::Vst::ConnectionProxy> processorSide;
	Steinberg::IPtr<Steinberg::Vst::ConnectionProxy> controllerSide;
	bool started = false;
};

} // namespace Dovren::Test
