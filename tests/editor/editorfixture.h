// Helpers for the editor's tests: an initialised controller, access to the lamp's private tick,
// views that count their redraw requests, a listener that counts edits, and offscreen rendering
// with pixel read-back and the compositing rule to predict blended pixels.
#pragma once

#include "controller/controller.h"
#include "editor/lampview.h"
#include "editor/peakled.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/coffscreencontext.h"
#include "vstgui/lib/controls/icontrollistener.h"
#include "vstgui/lib/cviewcontainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Dovren {

// Friend of LampView: runs its timer tick and sets its display state directly.
struct LampViewTestAccess
{
	static void tick (LampView& lamp) { lamp.onTimer (); }
	static std::array<std::vector<float>, LampView::kTraceCount>& traces (LampView& lamp)
	{
		return lamp.traces;
	}
	static std::array<float, LampView::kBandCount>& bands (LampView& lamp) { return lamp.bands; }
	static std::vector<float>& waterfall (LampView& lamp) { return lamp.waterfall; }
	static std::int32_t& waterfallRow (LampView& lamp) { return lamp.waterfallRow; }
	static std::array<double, 3>& tint (LampView& lamp) { return lamp.tint; }
};

namespace Test {

// A controller created and initialised as a host does (parameters 0..4 exist), released at the
// end of the test.
struct InitialisedController
{
	// The SDK's HostApplication does not count references: it lives exactly as long as this.
	std::unique_ptr<Steinberg::Vst::HostApplication> host {
	    std::make_unique<Steinberg::Vst::HostApplication> ()};
	Steinberg::IPtr<OrvikVelmoController> controller {Steinberg::owned (new OrvikVelmoController)};

	InitialisedController ()
	{
		controller->initialize (static_cast<Steinberg::FUnknown*> (host.get ()));
	}
	~InitialisedController () { controller->terminate (); }

	OrvikVelmoController* operator-> () { return controller.get (); }
	OrvikVelmoController& operator* () { return *controller; }
};

template <typename View>
struct Counting : View
{
	using View::View;
	int invalidCalls {0};
	void invalid () override
	{
		++invalidCalls;
		View::invalid ();
	}
};

using CountingLamp = Counting<LampView>;
using CountingLed = Counting<PeakLed>;

struct EditCounter : VSTGUI::IControlListener
{
	int valueChanges {0};
	int begins {0};
	int ends {0};
	std::vector<float> reported;

	void valueChanged (VSTGUI::CControl* control) override
	{
		++valueChanges;
		reported.push_back (control->getValue ());
	}
	void controlBeginEdit (VSTGUI::CControl*) override { ++begins; }
	void controlEndEdit (VSTGUI::CControl*) override { ++ends; }
};

struct Rgba
{
	double r, g, b, a;
};

// Source-over compositing of a straight-alpha colour onto a premultiplied pixel, as cairo does;
// the result is premultiplied, as the offscreen bitmap stores it.
inline Rgba over (const Rgba& dst, double r, double g, double b, double alpha255)
{
	const double a = alpha255 / 255.;
	return {r * a + dst.r * (1. - a), g * a + dst.g * (1. - a), b * a + dst.b * (1. - a),
	        alpha255 + dst.a * (1. - a)};
}

// The views drawn through a transparent container, which clips each child to its own rectangle
// as the editor's frame does.
class Rendering
{
public:
	// With a zoom other than 1 the views are scaled as the editor's frame scales them: the
	// container takes the zoom as its transform and the bitmap the zoomed size, rounded up.
	Rendering (VSTGUI::CCoord width, VSTGUI::CCoord height, double zoom = 1.)
	: container (VSTGUI::makeOwned<VSTGUI::CViewContainer> (
	      VSTGUI::CRect (0, 0, std::ceil (width * zoom), std::ceil (height * zoom))))
	{
		container->setTransparency (true);
		if (zoom != 1.)
			container->setTransform (VSTGUI::CGraphicsTransform ().scale (zoom, zoom));
		context = VSTGUI::COffscreenContext::create (
		    VSTGUI::CPoint (std::ceil (width * zoom), std::ceil (height * zoom)));
	}
	~Rendering ()
	{
		pixels = nullptr;
		container->removeAll (true);
	}

	// Adds a view that the caller keeps owning.
	void add (VSTGUI::CView* view)
	{
		view->remember ();
		container->addView (view);
	}

	bool render ()
	{
		if (!context)
			return false;
		pixels = nullptr;
		context->beginDraw ();
		container->drawRect (context, container->getViewSize ());
		context->endDraw ();
		pixels = VSTGUI::owned (VSTGUI::CBitmapPixelAccess::create (context->getBitmap ()));
		return pixels != nullptr;
	}

	std::uint32_t width () const { return pixels ? pixels->getBitmapWidth () : 0; }
	std::uint32_t height () const { return pixels ? pixels->getBitmapHeight () : 0; }

	// Premultiplied RGBA of the pixel whose top-left corner is (x, y).
	Rgba pixel (double x, double y) const
	{
		VSTGUI::CColor c;
		if (pixels && pixels->setPosition (static_cast<std::uint32_t> (x), static_cast<std::uint32_t> (y)))
			pixels->getColor (c);
		return {double (c.red), double (c.green), double (c.blue), double (c.alpha)};
	}

private:
	VSTGUI::SharedPointer<VSTGUI::CViewContainer> container;
	VSTGUI::SharedPointer<VSTGUI::COffscreenContext> context;
	VSTGUI::SharedPointer<VSTGUI::CBitmapPixelAccess> pixels;
};

inline ::testing::AssertionResult near (const Rgba& actual, const Rgba& expected, double tolerance)
{
	const double d = std::max ({std::abs (actual.r - expected.r), std::abs (actual.g - expected.g),
	                            std::abs (actual.b - expected.b), std::abs (actual.a - expected.a)});
	if (d <= tolerance)
		return ::testing::AssertionSuccess ();
	return ::testing::AssertionFailure ()
	       << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
	       << ") expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
	       << expected.a << ") within " << tolerance;
}

} // namespace Test
} // namespace Dovren
