// The editor's lamp: a glass disc showing the processed audio as a scope (the newest trace and
// the five before it), a spectrum waterfall or a spectrum curve, tinted by the three tone
// controls. A 16 ms timer polls the parameters and pulls new scope data from the controller; a
// left click on the disc steps the controller's display mode.
#pragma once

#include "editor/glassdisc.h"
#include "editor/lampcanvas.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cvstguitimer.h"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace Steinberg::Vst {
class EditController;
}

namespace Dovren {

class OrvikVelmoController;

class LampView : public VSTGUI::CView
{
public:
	static constexpr std::int32_t kFftSize = 8192;
	static constexpr std::int32_t kBandCount = 128;
	static constexpr std::int32_t kTraceCount = 6;
	static constexpr std::int32_t kDefaultWaterfallRows = 80;

	explicit LampView (const VSTGUI::CRect& size);
	LampView (const LampView& other) = default;

	VSTGUI::CBaseObject* newCopy () const override;
	void draw (VSTGUI::CDrawContext* context) override;
	// Marks the disc's square only (within the view): the lamp draws nothing outside its disc,
	// and the window system need not compose and copy the rest of the view on every frame.
	void invalid () override;
	void onMouseDownEvent (VSTGUI::MouseDownEvent& event) override;
	bool removed (VSTGUI::CView* parent) override;
	bool attached (VSTGUI::CView* parent) override;

	// Not owned; the controller outlives the editor and its views. Another controller class than
	// ours still drives the tint and the level, but brings no scope data.
	void setController (Steinberg::Vst::EditController* controller);
	// Custom disc centre (relative to the view's top-left corner) and radius; used only when the
	// radius is above 0. Does not redraw.
	void setGlass (const VSTGUI::CPoint& centre, double radius);

	// The disc: the custom geometry, or centred with 0.35 of the shorter side as radius.
	void discGeometry (VSTGUI::CPoint& centre, double& radius) const;
	// The tint pulled toward white by w, with alpha fraction a.
	VSTGUI::CColor tintColour (double w, double a) const;

	// Read-only views of the state, for the owner and for tests.
	Steinberg::Vst::EditController* getEditController () const { return editController; }
	OrvikVelmoController* getController () const { return controller; }
	const std::array<double, 3>& getTint () const { return tint; }
	const std::array<double, 3>& getKnobValues () const { return knobValues; }
	double getLampLevel () const { return lampLevel; }
	const std::array<std::vector<float>, kTraceCount>& getTraces () const { return traces; }
	const std::array<float, kBandCount>& getBands () const { return bands; }
	const std::vector<float>& getWaterfall () const { return waterfall; }
	std::int32_t getWaterfallRows () const { return waterfallRows; }
	std::int32_t getWaterfallRow () const { return waterfallRow; }
	std::int32_t getSeenMode () const { return seenMode; }
	std::uint64_t getSeenBlocks () const { return seenBlocks; }
	const std::vector<float>& getWindow () const { return window; }
	bool isTicking () const { return timer != nullptr; }

protected:
	~LampView () noexcept override = default;

private:
	friend struct LampViewTestAccess;

	void onTimer ();
	void analyseSpectrum ();
	void pushWaterfallRow ();
	void updateTint ();
	void takeTrace ();

	void drawScope (VSTGUI::CDrawContext* context, VSTGUI::CPoint centre, double radius);
	void drawWaterfall (VSTGUI::CDrawContext* context, VSTGUI::CPoint centre, double radius);
	void drawSpectrum (VSTGUI::CDrawContext* context, VSTGUI::CPoint centre, double radius);
	// The same displays rasterised into the frame's image.
	void paintScope (VSTGUI::CPoint centre, double radius);
	void paintWaterfall (VSTGUI::CPoint centre, double radius);
	void paintSpectrum (VSTGUI::CPoint centre, double radius);

	Steinberg::Vst::EditController* editController {nullptr};
	OrvikVelmoController* controller {nullptr};
	VSTGUI::SharedPointer<VSTGUI::CVSTGUITimer> timer;
	VSTGUI::CPoint glassCentre {0., 0.};
	double glassRadius {0.};
	bool hasGlass {false};
	GlassDisc glass;
	LampCanvas canvas;
	std::array<double, 3> knobValues {0., 0., 0.};
	double lampLevel {0.};
	std::array<double, 3> tint {0.86, 0.92, 0.88};
	std::array<std::vector<float>, kTraceCount> traces;
	std::uint64_t seenBlocks {0};
	std::vector<float> window;
	std::vector<std::complex<float>> fftBuffer;
	std::array<float, kBandCount> bands {};
	std::vector<float> waterfall;
	std::int32_t waterfallRows {kDefaultWaterfallRows};
	std::int32_t waterfallRow {0};
	std::int32_t seenMode {-1};
};

} // namespace Dovren
