// The edit controller: the five parameters, the processor-state mirror, the display mode and the
// receive side of the scope stream.
#pragma once

#include "public.sdk/source/vst/utility/dataexchange.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/vst/ivstdataexchange.h"

#include <cstdint>

namespace Dovren {

class OrvikVelmoController : public Steinberg::Vst::EditControllerEx1,
                             public Steinberg::Vst::IDataExchangeReceiver
{
public:
	using tresult = Steinberg::tresult;
	using IBStream = Steinberg::IBStream;

	static constexpr std::uint32_t kHistorySize = 8192;

	OrvikVelmoController ();
	~OrvikVelmoController () override;

	static Steinberg::FUnknown* createInstance (void*);

	// IPluginBase
	tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
	tresult PLUGIN_API terminate () SMTG_OVERRIDE;
	// IConnectionPoint
	tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) SMTG_OVERRIDE;
	// IEditController
	tresult PLUGIN_API setComponentState (IBStream* state) SMTG_OVERRIDE;
	tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE;
	tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE;
	Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) SMTG_OVERRIDE;
	// IDataExchangeReceiver
	void PLUGIN_API queueOpened (Steinberg::Vst::DataExchangeUserContextID userContextID,
	                             Steinberg::uint32 blockSize,
	                             Steinberg::TBool& dispatchOnBackgroundThread) SMTG_OVERRIDE;
	void PLUGIN_API queueClosed (Steinberg::Vst::DataExchangeUserContextID userContextID) SMTG_OVERRIDE;
	void PLUGIN_API onDataExchangeBlocksReceived (Steinberg::Vst::DataExchangeUserContextID userContextID,
	                                              Steinberg::uint32 numBlocks,
	                                              Steinberg::Vst::DataExchangeBlock* blocks,
	                                              Steinberg::TBool onBackgroundThread) SMTG_OVERRIDE;

	// Stores v as ((v mod 3) + 3) mod 3, so that any value lands on a display mode 0..2.
	void storeDisplayMode (std::int32_t v);

	OBJ_METHODS (OrvikVelmoController, EditControllerEx1)
	tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
	REFCOUNT_METHODS (EditControllerEx1)

	// Receive state, read by the lamp view on the user-interface thread (which writes displayMode).
	Steinberg::Vst::DataExchangeReceiverHandler scopeReceiver;
	float scopeSamples[2048] {};
	float scopeSampleRate {48000.f};
	std::int32_t displayMode {0}; // 0 scope, 1 waterfall, 2 spectrum
	float historyRing[kHistorySize] {};
	std::int32_t historyWrite {0};
	std::uint32_t scopeCount {0};
	std::uint64_t blocksReceived {0};
};

} // namespace Dovren
