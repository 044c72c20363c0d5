/*
 * Sets up the plug-in's parameters, mirrors processor and controller state, opens the editor and
 * receives the scope stream. After initialize has added the parameters, setComponentState moves
 * the three knobs to the processor's stored positions, while setState and getState carry only the
 * display mode. Scope data arrives through notify, where scopeReceiver unpacks messages and calls
 * back into onDataExchangeBlocksReceived. That method fills the public sample window, history ring
 * and counters, which are unlocked and therefore depend on queueOpened declining background
 * dispatch.
 */
#include "controller/controller.h"

#include "controller/knobparameter.h"
#include "editor/velmoeditor.h"
#include "editor/viewcreators.h"
#include "processor/orvikids.h"
#include "processor/scopeblock.h"
#include "processor/statestream.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ustring.h"

#include <cstddef>
#include <cstring>

namespace Dovren {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Leads the controller's own state, ahead of the display mode; the processor's state is read
// separately in setComponentState.
constexpr int32 kControllerStateVersion = 1;

} // namespace

//------------------------------------------------------------------------
OrvikVelmoController::OrvikVelmoController () : scopeReceiver (this) {}

//------------------------------------------------------------------------
OrvikVelmoController::~OrvikVelmoController () = default;

//------------------------------------------------------------------------
FUnknown* OrvikVelmoController::createInstance (void*)
{
	// The cast picks one base, since FUnknown is reachable through several and a direct conversion
	// would be ambiguous. The caller receives the object's initial reference.
	return static_cast<IEditController*> (new OrvikVelmoController);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::queryInterface (const TUID iid, void** obj)
{
	// Each macro returns on a match, so only unmatched ids go further down. IDataExchangeReceiver
	// is a base that EditControllerEx1 knows nothing of, so it has to be answered here.
	QUERY_INTERFACE (iid, obj, IDataExchangeReceiver::iid, IDataExchangeReceiver)
	QUERY_INTERFACE (iid, obj, IUnitInfo::iid, IUnitInfo)
	QUERY_INTERFACE (iid, obj, IEditController::iid, IEditController)
	QUERY_INTERFACE (iid, obj, IEditController2::iid, IEditController2)
	// IPluginBase is reachable both through ComponentBase and through IEditController; hand out
	// ComponentBase's, as the SDK's own controllers do.
	if (FUnknownPrivate::iidEqual (iid, IPluginBase::iid))
	{
		// The caller releases what it gets, so the reference is taken before the pointer is handed
		// out.
		addRef ();
		*obj = static_cast<IPluginBase*> (static_cast<ComponentBase*> (this));
		return kResultOk;
	}
	QUERY_INTERFACE (iid, obj, IConnectionPoint::iid, IConnectionPoint)
	return FObject::queryInterface (iid, obj);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::initialize (FUnknown* context)
{
	tresult result = EditControllerEx1::initialize (context);
	if (result != kResultOk)
		return result;

	registerCustomViews ();

	parameters.addParameter (new KnobParameter (STR16 ("Silky Highs"), kSilkyHighsId));
	parameters.addParameter (new KnobParameter (STR16 ("Focused Mids"), kFocusedMidsId));
	parameters.addParameter (new KnobParameter (STR16 ("Tight Bass"), kTightBassId));
	// Step count 0 makes this value and the next continuous, and the read-only flag keeps them
	// from being edited by the user.
	parameters.addParameter (STR16 ("Lamp Level"), nullptr, 0, 0.0, ParameterInfo::kIsReadOnly,
	                         kLampLevelId, kRootUnitId, nullptr);
	parameters.addParameter (STR16 ("Output Peak"), nullptr, 0, 0.0, ParameterInfo::kIsReadOnly,
	                         kOutputPeakId, kRootUnitId, nullptr);
	return result;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::terminate ()
{
	return EditControllerEx1::terminate ();
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::notify (IMessage* message)
{
	// The SDK's receiver handler reads the message id as a C string without checking it, so only
	// messages that carry one are offered to it.
	if (message && message->getMessageID () && scopeReceiver.onMessage (message))
		return kResultOk;
	return EditControllerEx1::notify (message);
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::setComponentState (IBStream* state)
{
	if (!state)
		return kResultFalse;

	IBStreamer streamer (state, kLittleEndian);
	int32 positions[3] = {0, 0, 0};
	// Positions go through a local array, so a failed read leaves all three parameters as they
	// were.
	if (!readStatePositions (streamer, positions))
		return kResultFalse;
	// The ids double as indexes into positions and so must stay within 0..2. With 40 steps,
	// position 10 becomes 10 / 40 = 0.25, which the knob shows as 2.50.
	for (ParamID id : {kSilkyHighsId, kFocusedMidsId, kTightBassId})
		setParamNormalized (id, positions[id] / static_cast<double> (kKnobSteps));
	return kResultOk;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::setState (IBStream* state)
{
	if (!state)
		return kResultFalse;

	IBStreamer streamer (state, kLittleEndian);
	int32 version = 0;
	int32 mode = 0;
	// A stream too short for both integers keeps the current mode and still reports success.
	if (streamer.readInt32 (version) && streamer.readInt32 (mode))
		storeDisplayMode (mode);
	return kResultOk;
}

//------------------------------------------------------------------------
tresult PLUGIN_API OrvikVelmoController::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;

	IBStreamer streamer (state, kLittleEndian);
	// The order must match setState: version, then mode, each a little-endian int32.
	streamer.writeInt32 (kControllerStateVersion);
	streamer.writeInt32 (displayMode);
	return kResultOk;
}

//------------------------------------------------------------------------
IPlugView* PLUGIN_API OrvikVelmoController::createView (FIDString name)
{
	// Null is ruled out first because strcmp must not be given it.
	if (!name || std::strcmp (name, "editor") != 0)
		return nullptr;

	auto* editor = new VelmoEditor (this, "view", "orvikvelmoeditor.uidesc");
	editor->setAllowedZoomFactors ({0.5, 0.75, 1.0, 1.25});
	editor->setZoomFactor (0.75);
	return editor;
}

//------------------------------------------------------------------------
void OrvikVelmoController::storeDisplayMode (std::int32_t v)
{
	// C++ remainders take the sign of the dividend, hence the added 3: -1 gives -1, then 2, then
	// 2, while 4 gives 1, then 4, then 1.
	displayMode = ((v % 3) + 3) % 3;
}

//------------------------------------------------------------------------
void PLUGIN_API OrvikVelmoController::queueOpened (DataExchangeUserContextID, uint32,
                                                   TBool& dispatchOnBackgroundThread)
{
	// The lamp view reads the receive state from a user-interface timer, unlocked.
	dispatchOnBackgroundThread = false;
}

//------------------------------------------------------------------------
void PLUGIN_API OrvikVelmoController::queueClosed (DataExchangeUserContextID) {}

//------------------------------------------------------------------------
void PLUGIN_API OrvikVelmoController::onDataExchangeBlocksReceived (
    DataExchangeUserContextID userContextID, uint32 numBlocks, DataExchangeBlock* blocks,
    TBool /*onBackgroundThread*/)
{
	// With zero blocks, the unsigned numBlocks - 1 below would wrap to a huge index.
	if (userContextID != kScopeContextId || numBlocks == 0 || !blocks)
		return;

	// Only the newest block matters: the scope shows the latest window, and its new-sample count
	// covers everything since the previous send.
	const DataExchangeBlock& block = blocks[numBlocks - 1];
	// A full ScopeBlock is required, so the field reads below stay inside the data.
	if (!block.data || block.size < sizeof (ScopeBlock))
		return;

	// Message-road blocks live in the host's attribute storage with no alignment promise, so the
	// fields are copied out rather than read through a ScopeBlock pointer.
	const auto* bytes = static_cast<const unsigned char*> (block.data);
	std::uint32_t count = 0;
	std::uint32_t newCount = 0;
	float rate = 0.f;
	std::memcpy (&count, bytes + offsetof (ScopeBlock, sampleCount), sizeof (count));
	std::memcpy (&newCount, bytes + offsetof (ScopeBlock, newSampleCount), sizeof (newCount));
	std::memcpy (&rate, bytes + offsetof (ScopeBlock, sampleRate), sizeof (rate));
	const unsigned char* samples = bytes + offsetof (ScopeBlock, samples);

	// The count comes from the block itself, so it is capped before it sizes any copy.
	if (count > kScopeSamples)
		count = kScopeSamples;
	scopeCount = count;
	std::memcpy (scopeSamples, samples, count * sizeof (float));

	// A rate of 1000 or less, or NaN, keeps the previous one, initially 48000.
	if (rate > 1000.f)
		scopeSampleRate = rate;

	// Successive windows may overlap, so only the new tail enters the history: count 1000 with 300
	// new appends samples 700..999. A larger new count is cut to the whole window.
	const std::uint32_t n = newCount < count ? newCount : count;
	for (std::uint32_t i = count - n; i < count; ++i)
	{
		std::memcpy (&historyRing[historyWrite], samples + i * sizeof (float), sizeof (float));
		// Wraps from 8191 to 0, so historyWrite is the next slot to fill and, once the ring is
		// full, the oldest sample.
		historyWrite = static_cast<std::int32_t> ((historyWrite + 1) % kHistorySize);
	}

	// Counts accepted blocks only, after their data is stored; rejected ones return earlier.
	++blocksReceived;
}

} // namespace Dovren
