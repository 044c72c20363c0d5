// The module's class factory: the processor and the controller under their fixed class IDs. The
// module entry points (ModuleEntry/ModuleExit, InitDll/ExitDll) and VSTGUI's start-up and
// shut-down come from the SDK's sources that the bundle links.
#include "controller/controller.h"
#include "processor/orvikids.h"
#include "processor/processor.h"
#include "processor/version.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/main/moduleinit.h"
#include "public.sdk/source/main/pluginfactory.h"

#if SMTG_OS_LINUX
#include "editor/frametimers.h"

#include "base/source/timer.h"
#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"
#endif

using namespace Steinberg;

namespace {

FUnknown* createProcessorInstance (void* context)
{
	return Dovren::OrvikVelmoProcessor::createInstance (context);
}

FUnknown* createControllerInstance (void* context)
{
	return Dovren::OrvikVelmoController::createInstance (context);
}

// Built once and kept for the life of the module, so a factory recreated after its last release
// registers the very same entries.
const PClassInfo2& processorClass ()
{
	static const PClassInfo2 info (Dovren::kProcessorUID, PClassInfo::kManyInstances,
	                               kVstAudioEffectClass, "OrvikVelmo", Vst::kDistributable,
	                               Vst::PlugType::kFxEQ, nullptr, ORVIK_VERSION_STR,
	                               ORVIK_SDK_VERSION_STR);
	return info;
}

const PClassInfo2& controllerClass ()
{
	static const PClassInfo2 info (Dovren::kControllerUID, PClassInfo::kManyInstances,
	                               kVstComponentControllerClass, "OrvikVelmoController", 0,
	                               nullptr, nullptr, ORVIK_VERSION_STR, ORVIK_SDK_VERSION_STR);
	return info;
}

#if SMTG_OS_LINUX
// The module's timers run on the run loop that the host hands to the factory, as the SDK's factory
// arranges. Most Linux hosts hand it only to the editor's frame, and the SDK's factory then leaves
// the module without timers (a context without a run loop even removes them): the editors' run
// loops serve the module's timers instead, from the module's entry on.
class ModuleFactory : public CPluginFactory
{
public:
	using CPluginFactory::CPluginFactory;

	tresult PLUGIN_API setHostContext (FUnknown* context) override
	{
		const tresult result = CPluginFactory::setHostContext (context);
		if (!U::cast<Linux::IRunLoop> (context))
			InjectCreateTimerFunction (Dovren::FrameTimers::create);
		return result;
	}
};

const ModuleInitializer useFrameTimers ([] () { InjectCreateTimerFunction (Dovren::FrameTimers::create); });
const ModuleTerminator leaveFrameTimers ([] () { Dovren::FrameTimers::leaveModule (); });
#else
using ModuleFactory = CPluginFactory;
#endif

#if SMTG_OS_LINUX
// The SDK's factory keeps the run loop from the host's context in a module-wide reference for the
// timers that the module creates. Its C++ statics make the module stay mapped after dlclose, so
// that reference would only go at process exit, after the host may have destroyed its run loop
// (the SDK's validator does). It is dropped when the host leaves the module instead. The factory
// object may already be gone by then; any CPluginFactory clears the shared reference.
const ModuleTerminator dropHostRunLoop ([] () {
	CPluginFactory scratch {PFactoryInfo ()};
	scratch.setHostContext (nullptr);
});
#endif

} // namespace

// Hosts call this on one thread at a time; the factory pointer is the SDK's module-wide one,
// which the factory clears itself when its last reference goes.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory ()
{
	if (gPluginFactory)
	{
		gPluginFactory->addRef ();
		return gPluginFactory;
	}

	static const PFactoryInfo factoryInfo (ORVIK_VENDOR_STR, ORVIK_VENDOR_URL_STR,
	                                       ORVIK_VENDOR_EMAIL_STR, PFactoryInfo::kUnicode);
	gPluginFactory = new ModuleFactory (factoryInfo);
	gPluginFactory->registerClass (&processorClass (), createProcessorInstance, nullptr);
	gPluginFactory->registerClass (&controllerClass (), createControllerInstance, nullptr);
	return gPluginFactory;
}
