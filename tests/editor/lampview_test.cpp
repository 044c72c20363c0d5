#include "editor/lampview.h"

#include "editorfixture.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <vector>

#if ORVIK_HAVE_REALTIME_PROBE
#include "support/realtimeprobe.h"
#endif

namespace Dovren::Test {
namespace {

using namespace VSTGUI;
using Steinberg::Vst::ParamID;

// An edit controller of another class: it answers any value for any parameter, out of range
// included, and counts the polls.
struct OtherController : Steinberg::Vst::EditController
{
	std::map<ParamID, double> values;
	int polls {0};
	Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (ParamID id) override
	{
		++polls;
		auto it = values.find (id);
		return it == values.end () ? 0. : it->second;
	}
};

// A lamp on an initialised controller, ticked by hand.
struct LampOnController : ::testing::Test
{
	InitialisedController controller;
	SharedPointer<CountingLamp> lamp {makeOwned<CountingLamp> (CRect (0, 0, 200, 200))};

	void SetUp () override { lamp->setController (controller.controller.get ()); }

	void tick () { LampViewTestAccess::tick (*lamp); }

	// A new latest block of n samples, as the scope receiver leaves it.
	void deliver (const std::vector<float>& samples)
	{
		std::copy (samples.begin (), samples.end (), controller->scopeSamples);
		controller->scopeCount = static_cast<std::uint32_t> (samples.size ());
		++controller->blocksReceived;
	}
	void deliverConstant (float value, std::uint32_t n = 2048)
	{
		deliver (std::vector<float> (n, value));
	}
};

TEST (LampView, StartsDetachedWithDefaultTintAndAHannWindow)
{
	auto lamp = makeOwned<LampView> (CRect (0, 0, 200, 200));
	EXPECT_TRUE (lamp->getTransparency ());
	EXPECT_TRUE (lamp->getMouseEnabled ());
	EXPECT_FALSE (lamp->isTicking ());
	EXPECT_EQ (lamp->getTint (), (std::array<double, 3> {0.86, 0.92, 0.88}));
	EXPECT_EQ (lamp->getSeenMode (), -1);
	EXPECT_EQ (lamp->getWaterfallRows (), 80);
	EXPECT_EQ (lamp->getWaterfall ().size (), 80u * 128u);
	const auto& w = lamp->getWindow ();
	ASSERT_EQ (w.size (), 8192u);
	EXPECT_EQ (w[0], 0.f);
	EXPECT_NEAR (w[8191], 0.f, 1e-6f);
	for (std::size_t i : {1u, 100u, 2048u, 4095u, 6000u})
	{
		EXPECT_NEAR (w[i], 0.5 - 0.5 * std::cos (2. * M_PI * i / 8191.), 1e-6) << i;
		EXPECT_NEAR (w[i], w[8191 - i], 1e-6f) << i;
	}
}

TEST (LampView, TicksDoNothingBeforeAControllerIsGiven)
{
	auto lamp = makeOwned<CountingLamp> (CRect (0, 0, 200, 200));
	LampViewTestAccess::tick (*lamp);
	EXPECT_EQ (lamp->invalidCalls, 0);
	EXPECT_EQ (lamp->getSeenMode (), -1);
}

TEST (LampView, AnotherControllerClassDrivesTintAndLevelOnly)
{
	auto other = Steinberg::owned (new OtherController);
	auto lamp = makeOwned<CountingLamp> (CRect (0, 0, 200, 200));
	lamp->setController (other.get ());
	EXPECT_EQ (lamp->getEditController (), other.get ());
	EXPECT_EQ (lamp->getController (), nullptr);

	LampViewTestAccess::tick (*lamp);
	EXPECT_EQ (other->polls, 4); // parameters 0..3, once each
	EXPECT_EQ (lamp->invalidCalls, 0);
	other->values[1] = 1.;
	LampViewTestAccess::tick (*lamp);
	EXPECT_EQ (lamp->invalidCalls, 1);
	EXPECT_NEAR (lamp->getTint ()[0], 0.61, 1e-12);
	// A click passes through without a concrete controller.
	MouseDownEvent click (CPoint (100, 100), MouseButton::Left);
	lamp->onMouseDownEvent (click);
	EXPECT_FALSE (static_cast<bool> (click.consumed));
}

TEST (LampView, LampLevelRedrawsOnlyAfterMovingMoreThanATenThousandth)
{
	auto other = Steinberg::owned (new OtherController);
	auto lamp = makeOwned<CountingLamp> (CRect (0, 0, 200, 200));
	lamp->setController (other.get ());
	struct Step
	{
		double given;
		double levelAfter;
		int invalidCallsAfter;
	} steps[] = {
	    {0.0001, 0., 0},     // exactly 0.0001 is not more
	    {0.00005, 0., 0},    // a slow drift is not taken step by step ...
	    {0.00015, 0.00015, 1}, // ... but once it has moved more than 0.0001 in all
	    {1.5, 1., 2},        // clamped before the comparison
	    {2.0, 1., 2},        // still 1 after clamping: no change
	    {-3.0, 0., 3},
	};
	for (const auto& step : steps)
	{
		other->values[3] = step.given;
		LampViewTestAccess::tick (*lamp);
		EXPECT_EQ (lamp->getLampLevel (), step.levelAfter) << step.given;
		EXPECT_EQ (lamp->invalidCalls, step.invalidCallsAfter) << step.given;
	}
}

TEST_F (LampOnController, TintFollowsTheThreeControls)
{
	struct Case
	{
		double highs, mids, bass;
		std::array<double, 3> tint;
	} cases[] = {
	    {0., 0., 0., {0.86, 0.92, 0.88}},
	    {1., 0., 0., {0.3, 0.71, 1.}},
	    {0., 1., 0., {0.61, 1., 0.58}},
	    {0., 0., 1., {1., 0.6, 0.32}},
	    {0.00005, 0.00002, 0.00002, {0.86, 0.92, 0.88}}, // sum not above 0.0001
	    // red 0.15 + 0.5 = 0.65, green 0.355 + 0.3 = 0.655, blue 0.5 + 0.16 = 0.66
	    {0.5, 0., 0.5, {0.65 / 0.66, 0.655 / 0.66, 1.}},
	    // red 0.3 + 0.61 + 1, green 0.71 + 1 + 0.6, blue 1 + 0.58 + 0.32
	    {1., 1., 1., {1.91 / 2.31, 1., 1.9 / 2.31}},
	};
	for (const auto& c : cases)
	{
		// From a different setting first, so that every case changes at least one control.
		controller->setParamNormalized (0, 0.25);
		tick ();
		controller->setParamNormalized (0, c.highs);
		controller->setParamNormalized (1, c.mids);
		controller->setParamNormalized (2, c.bass);
		tick ();
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR (lamp->getTint ()[i], c.tint[i], 1e-12)
			    << c.highs << " " << c.mids << " " << c.bass << " channel " << i;
		EXPECT_EQ (lamp->getKnobValues ()[0], c.highs);
	}
}

TEST_F (LampOnController, FirstTickRedrawsThenOnlyChangesDo)
{
	tick ();
	EXPECT_EQ (lamp->invalidCalls, 1);
	EXPECT_EQ (lamp->getSeenMode (), 0);
	tick ();
	EXPECT_EQ (lamp->invalidCalls, 1);
	controller->setParamNormalized (2, 0.5);
	tick ();
	EXPECT_EQ (lamp->invalidCalls, 2);
	controller->displayMode = 2;
	tick ();
	EXPECT_EQ (lamp->invalidCalls, 3);
	EXPECT_EQ (lamp->getSeenMode (), 2);
}

TEST_F (LampOnController, ShortBlocksRedrawButLeaveTheDisplaysAlone)
{
	deliverConstant (0.5f, 1535);
	tick ();
	EXPECT_EQ (lamp->invalidCalls, 1);
	EXPECT_EQ (lamp->getSeenBlocks (), 1u);
	EXPECT_TRUE (lamp->getTraces ()[5].empty ());
	EXPECT_EQ (lamp->getWaterfallRow (), 0);
	deliverConstant (0.5f, 1536);
	tick ();
	EXPECT_EQ (lamp->getTraces ()[5].size (), 512u);
	EXPECT_EQ (lamp->getWaterfallRow (), 1);
}

TEST_F (LampOnController, TraceStartsAtTheFirstRisingCrossingOfTheFirstQuarter)
{
	struct Case
	{
		std::uint32_t n;
		std::int32_t crossing; // first index with s[i-1] < 0 <= s[i]; -1 for none
		std::int32_t expectedStart;
		std::size_t expectedPoints;
	} cases[] = {
	    {2048, 100, 100, 512},  // s[100], s[103] ... s[1633]
	    {2048, 511, 511, 512},  // the last index of the first quarter
	    {2048, 512, 0, 512},    // too late: from sample 0
	    {2048, -1, 0, 512},
	    {1600, 100, 100, 500},  // the block ends first: s[100] ... s[1597]
	    {1536, 1, 1, 512},      // s[1] ... s[1534]
	};
	for (const auto& c : cases)
	{
		std::vector<float> s (c.n);
		for (std::uint32_t i = 0; i < c.n; ++i)
		{
			const bool before = c.crossing >= 0 && static_cast<std::int32_t> (i) < c.crossing;
			s[i] = before ? -1.f - 0.001f * i : 0.0001f * (i + 1);
		}
		if (c.crossing < 0)
			s.assign (c.n, 0.25f);
		deliver (s);
		tick ();
		const auto& trace = lamp->getTraces ()[5];
		ASSERT_EQ (trace.size (), c.expectedPoints) << c.n << " " << c.crossing;
		for (std::size_t j = 0; j < trace.size (); ++j)
			ASSERT_EQ (trace[j], s[c.expectedStart + 3 * j]) << c.n << " " << c.crossing << " " << j;
	}
}

TEST_F (LampOnController, TracesAgeOldestFirstAndManyBlocksMakeOneTrace)
{
	for (int block = 1; block <= 7; ++block)
	{
		deliverConstant (0.01f * block);
		tick ();
	}
	// Six traces kept: blocks 2..7, oldest at index 0.
	for (int k = 0; k < 6; ++k)
	{
		ASSERT_EQ (lamp->getTraces ()[k].size (), 512u) << k;
		EXPECT_EQ (lamp->getTraces ()[k][0], 0.01f * (k + 2)) << k;
	}
	const std::int32_t row = lamp->getWaterfallRow ();
	// Three blocks before the next tick: one trace, one analysis, one row.
	deliverConstant (0.5f);
	deliverConstant (0.6f);
	deliverConstant (0.7f);
	tick ();
	EXPECT_EQ (lamp->getWaterfallRow (), row + 1);
	EXPECT_EQ (lamp->getTraces ()[5][0], 0.7f);
	EXPECT_EQ (lamp->getTraces ()[4][0], 0.07f);
	EXPECT_EQ (lamp->getSeenBlocks (), 10u);
}

// Band levels computed independently of the lamp's FFT: a direct DFT in double precision of the
// windowed, unrolled ring, then the band rules: 128 bands of equal ratio from 20 Hz to 20 kHz, the
// largest bin of a band that spans two or more bins, else interpolation between the two bins
// around its centre frequency; 10 log10 (P (2 / S)^2 + 1e-14), tilted +3 dB per octave about
// 1 kHz and mapped from -84..-6 dB onto 0..1.
std::vector<double> expectedBands (const std::vector<double>& signal, double fs)
{
	const int n = 8192;
	std::vector<double> window (n);
	double sum = 0.;
	for (int i = 0; i < n; ++i)
	{
		window[i] = 0.5 - 0.5 * std::cos (2. * M_PI * i / 8191.);
		sum += window[i];
	}
	std::vector<std::complex<double>> twiddle (n);
	for (int k = 0; k < n; ++k)
		twiddle[k] = std::polar (1., -2. * M_PI * k / n);
	std::vector<double> power (4097, -1.);
	auto bin = [&] (int k) {
		if (power[k] < 0.)
		{
			std::complex<double> acc = 0.;
			for (int i = 0; i < n; ++i)
				acc += signal[i] * window[i] * twiddle[(static_cast<long> (k) * i) % n];
			power[k] = std::norm (acc);
		}
		return power[k];
	};
	std::vector<double> v (128);
	const double g = 2. / sum;
	for (int b = 0; b < 128; ++b)
	{
		const double f0 = 20. * std::pow (1000., b / 128.);
		const double f1 = 20. * std::pow (1000., (b + 1) / 128.);
		const double fc = std::sqrt (f0 * f1);
		int lo = static_cast<int> (std::ceil (n * f0 / fs));
		int hi = static_cast<int> (std::floor (n * f1 / fs));
		double p = 0.;
		if (hi > lo)
		{
			lo = std::clamp (lo, 1, 4095);
			hi = std::clamp (hi, lo, 4095);
			for (int k = lo; k <= hi; ++k)
				p = std::max (p, bin (k));
		}
		else
		{
			const double pos = n * fc / fs;
			const int k = std::clamp (static_cast<int> (pos), 1, 4094);
			const double t = std::clamp (pos - k, 0., 1.);
			p = bin (k) * (1. - t) + bin (k + 1) * t;
		}
		const double dB = 10. * std::log10 (p * g * g + 1e-14);
		v[b] = std::clamp ((dB + 3. * std::log2 (fc / 1000.) + 84.) / 78., 0., 1.);
	}
	return v;
}

void fillRing (OrvikVelmoController& c, const std::vector<double>& signal, std::int32_t write)
{
	// The ring holds the oldest sample at historyWrite.
	for (int i = 0; i < 8192; ++i)
		c.historyRing[(write + i) % 8192] = static_cast<float> (signal[i]);
	c.historyWrite = write;
}

std::vector<double> tones (double fs)
{
	std::vector<double> s (8192);
	for (int i = 0; i < 8192; ++i)
		s[i] = 0.3 * std::sin (2. * M_PI * 27.5 * i / fs) + 0.2 * std::sin (2. * M_PI * 440. * i / fs + 0.3) +
		       0.1 * std::sin (2. * M_PI * 5000. * i / fs + 1.1);
	return s;
}

TEST_F (LampOnController, BandsMatchADirectTransformOfTheRing)
{
	struct Case
	{
		float scopeRate;
		double usedRate;
		std::int32_t write;
	} cases[] = {
	    {48000.f, 48000., 1234},
	    {44100.f, 44100., 0},
	    {800.f, 1000., 8191},                                   // too low: 1000 Hz
	    {std::numeric_limits<float>::quiet_NaN (), 1000., 77}, // not a number: 1000 Hz
	};
	for (const auto& c : cases)
	{
		// A fresh lamp each time, so that the first analysis shows the levels unsmoothed.
		auto fresh = makeOwned<LampView> (CRect (0, 0, 200, 200));
		fresh->setController (controller.controller.get ());
		const auto signal = tones (c.usedRate);
		fillRing (*controller, signal, c.write);
		controller->scopeSampleRate = c.scopeRate;
		deliverConstant (0.f);
		LampViewTestAccess::tick (*fresh);
		const auto expected = expectedBands (signal, c.usedRate);
		int lit = 0;
		for (int b = 0; b < 128; ++b)
		{
			EXPECT_NEAR (fresh->getBands ()[b], expected[b], 2e-3) << "band " << b << " at " << c.usedRate;
			lit += expected[b] > 0.2;
		}
		EXPECT_GE (lit, 2) << "the tones must light some bands";
	}
}

TEST_F (LampOnController, SineCentredOnABinReadsItsLevel)
{
	// Bin 171 at 48 kHz is 1001.95 Hz, inside band 72 (974 to 1027 Hz, bins 167..175). A sine of
	// amplitude 0.1 there reads -20 dB: (-20 + 3 log2 (fc / 1000) + 84) / 78.
	std::vector<double> s (8192);
	for (int i = 0; i < 8192; ++i)
		s[i] = 0.1 * std::cos (2. * M_PI * 171. * i / 8192.);
	fillRing (*controller, s, 0);
	deliverConstant (0.f);
	tick ();
	const double fc = std::sqrt (20. * std::pow (1000., 72. / 128.) * 20. * std::pow (1000., 73. / 128.));
	EXPECT_NEAR (lamp->getBands ()[72], (-20. + 3. * std::log2 (fc / 1000.) + 84.) / 78., 1e-4);
}

TEST_F (LampOnController, BandsRiseAtOnceAndDecayTowardSilence)
{
	fillRing (*controller, tones (48000.), 0);
	deliverConstant (0.f);
	tick ();
	const auto loud = lamp->getBands ();
	fillRing (*controller, std::vector<double> (8192, 0.), 0);
	std::array<float, 128> previous = loud;
	for (int update = 0; update < 3; ++update)
	{
		deliverConstant (0.f);
		tick ();
		for (int b = 0; b < 128; ++b)
			ASSERT_EQ (lamp->getBands ()[b], 0.86f * previous[b]) << "band " << b << " update " << update;
		previous = lamp->getBands ();
	}
	// Ticks without new data leave the bands alone.
	tick ();
	EXPECT_EQ (lamp->getBands (), previous);
	fillRing (*controller, tones (48000.), 0);
	deliverConstant (0.f);
	tick ();
	for (int b = 0; b < 128; ++b)
	{
		if (loud[b] > previous[b])
		{
			EXPECT_EQ (lamp->getBands ()[b], loud[b]) << "band " << b;
		}
	}
}

TEST_F (LampOnController, WaterfallIsARingOfEightyRows)
{
	for (int push = 1; push <= 81; ++push)
	{
		std::vector<double> s (8192);
		const double amplitude = 0.01 * push;
		for (int i = 0; i < 8192; ++i)
			s[i] = amplitude * std::sin (2. * M_PI * 1000. * i / 48000.);
		fillRing (*controller, s, 0);
		deliverConstant (0.f);
		tick ();
		const std::int32_t newest = (lamp->getWaterfallRow () + 79) % 80;
		EXPECT_EQ (lamp->getWaterfallRow (), push % 80) << push;
		const auto& w = lamp->getWaterfall ();
		for (int b = 0; b < 128; ++b)
			ASSERT_EQ (w[newest * 128 + b], lamp->getBands ()[b]) << push << " band " << b;
	}
	// Row 0 was written by push 1 and again by push 81.
	EXPECT_EQ (lamp->getWaterfall ()[72 + 0 * 128], lamp->getBands ()[72]);
	EXPECT_NE (lamp->getWaterfall ()[72 + 1 * 128], lamp->getBands ()[72]);
}

TEST_F (LampOnController, LeftClickInsideTheDiscStepsTheMode)
{
	struct Case
	{
		CPoint where;
		MouseButton buttons;
		bool steps;
	} cases[] = {
	    {CPoint (100, 100), MouseButton::Left, true},
	    {CPoint (170, 100), MouseButton::Left, true}, // exactly on the rim (R = 70)
	    {CPoint (100, 30), MouseButton::Left, true},
	    {CPoint (170.001, 100), MouseButton::Left, false},
	    {CPoint (160, 160), MouseButton::Left, false}, // inside the view, outside the disc
	    {CPoint (100, 100), MouseButton::Right, false},
	    {CPoint (100, 100), static_cast<MouseButton> (static_cast<std::uint32_t> (MouseButton::Left) |
	                                                  static_cast<std::uint32_t> (MouseButton::Right)),
	     false},
	};
	for (const auto& c : cases)
	{
		controller->displayMode = 0;
		lamp->invalidCalls = 0;
		MouseDownEvent event (c.where, MouseEventButtonState (c.buttons));
		lamp->onMouseDownEvent (event);
		EXPECT_EQ (controller->displayMode, c.steps ? 1 : 0) << c.where.x << "," << c.where.y;
		EXPECT_EQ (static_cast<bool> (event.consumed), c.steps) << c.where.x << "," << c.where.y;
		EXPECT_EQ (lamp->invalidCalls, c.steps ? 1 : 0);
	}
}

TEST_F (LampOnController, ClicksCycleTheModeAndTheNextTickRedraws)
{
	tick ();
	const int before = lamp->invalidCalls;
	for (std::int32_t expected : {1, 2, 0})
	{
		MouseDownEvent event (CPoint (100, 100), MouseButton::Left);
		lamp->onMouseDownEvent (event);
		EXPECT_EQ (controller->displayMode, expected);
	}
	EXPECT_EQ (lamp->invalidCalls, before + 3);
	MouseDownEvent event (CPoint (100, 100), MouseButton::Left);
	lamp->onMouseDownEvent (event);
	tick ();
	EXPECT_EQ (lamp->getSeenMode (), 1);
	EXPECT_EQ (lamp->invalidCalls, before + 5);
}

TEST_F (LampOnController, CustomGlassMovesTheClickableDisc)
{
	auto moved = makeOwned<LampView> (CRect (10, 20, 210, 220));
	moved->setController (controller.controller.get ());
	moved->setGlass (CPoint (50, 60), 30.); // centre (60, 80) in the view's coordinates
	struct Case
	{
		CPoint where;
		bool steps;
	} cases[] = {{CPoint (60, 80), true}, {CPoint (60, 110), true}, {CPoint (60, 110.01), false},
	             {CPoint (110, 120), false}};
	for (const auto& c : cases)
	{
		controller->displayMode = 0;
		MouseDownEvent event (c.where, MouseButton::Left);
		moved->onMouseDownEvent (event);
		EXPECT_EQ (controller->displayMode, c.steps ? 1 : 0) << c.where.x << "," << c.where.y;
	}
	// A radius of 0 or less brings the automatic disc back.
	moved->setGlass (CPoint (50, 60), 0.);
	CPoint centre;
	double radius;
	moved->discGeometry (centre, radius);
	EXPECT_EQ (centre, CPoint (110, 120));
	EXPECT_EQ (radius, 70.);
}

TEST_F (LampOnController, TimerRunsOnlyWhileAttached)
{
	auto frame = makeOwned<CFrame> (CRect (0, 0, 300, 300), nullptr);
	lamp->remember ();
	frame->addView (lamp);
	EXPECT_FALSE (lamp->isTicking ());
	frame->attached (frame);
	EXPECT_TRUE (lamp->isTicking ());
	// Attaching again fails in the base and changes nothing.
	EXPECT_FALSE (lamp->attached (frame));
	EXPECT_TRUE (lamp->isTicking ());
	frame->removeView (lamp, true);
	EXPECT_FALSE (lamp->isTicking ());
	EXPECT_FALSE (lamp->isAttached ());
}

// A container that keeps the rectangles its children mark for repainting.
struct MarkedRects : CViewContainer
{
	using CViewContainer::CViewContainer;
	void invalidRect (const CRect& rect) override
	{
		marked.push_back (rect);
		CViewContainer::invalidRect (rect);
	}
	std::vector<CRect> marked;
};

TEST_F (LampOnController, InvalidMarksTheDiscsSquareWithinTheView)
{
	// The view lies at (20, 30) in its container, 200 x 160; its automatic disc has radius 56.
	struct Case
	{
		const char* name;
		CPoint glassCentre;
		double glassRadius;
		CRect expected;
	} cases[] = {
	    {"automatic disc", CPoint (), 0., CRect (20 + 100 - 57, 30 + 80 - 57, 20 + 100 + 57, 30 + 80 + 57)},
	    {"glass inside", CPoint (60, 70), 40., CRect (20 + 19, 30 + 29, 20 + 101, 30 + 111)},
	    {"glass wider than the view", CPoint (100, 80), 118., CRect (20, 30, 220, 190)},
	};
	for (const auto& c : cases)
	{
		auto frame = makeOwned<CFrame> (CRect (0, 0, 300, 300), nullptr);
		auto* container = new MarkedRects (CRect (0, 0, 300, 300));
		auto view = makeOwned<LampView> (CRect (20, 30, 220, 190));
		view->setGlass (c.glassCentre, c.glassRadius);
		view->remember ();
		container->addView (view);
		frame->addView (container);
		frame->attached (frame);
		container->marked.clear ();
		view->invalid ();
		ASSERT_EQ (container->marked.size (), 1u) << c.name;
		EXPECT_EQ (container->marked[0], c.expected) << c.name;
		frame->removeAll (true);
	}
}

TEST_F (LampOnController, CopyCarriesTheState)
{
	controller->setParamNormalized (0, 1.);
	fillRing (*controller, tones (48000.), 0);
	deliverConstant (0.3f);
	tick ();
	lamp->setGlass (CPoint (40, 40), 20.);
	auto copy = owned (static_cast<LampView*> (lamp->newCopy ()));
	EXPECT_EQ (copy->getController (), lamp->getController ());
	EXPECT_EQ (copy->getTint (), lamp->getTint ());
	EXPECT_EQ (copy->getTraces (), lamp->getTraces ());
	EXPECT_EQ (copy->getBands (), lamp->getBands ());
	EXPECT_EQ (copy->getWaterfall (), lamp->getWaterfall ());
	EXPECT_EQ (copy->getWaterfallRow (), lamp->getWaterfallRow ());
	EXPECT_EQ (copy->getSeenBlocks (), lamp->getSeenBlocks ());
	CPoint a, b;
	double ra, rb;
	copy->discGeometry (a, ra);
	lamp->discGeometry (b, rb);
	EXPECT_EQ (a, b);
	EXPECT_EQ (ra, rb);
}

#if ORVIK_HAVE_REALTIME_PROBE
TEST_F (LampOnController, WarmTickAllocatesNothing)
{
	fillRing (*controller, tones (48000.), 0);
	for (int i = 0; i < 8; ++i) // fills all six traces and the thread's scratch buffer
	{
		deliverConstant (0.1f * i);
		tick ();
	}
	deliverConstant (0.9f);
	controller->setParamNormalized (1, 0.75);
	RealtimeProbe probe;
	tick ();
	EXPECT_EQ (probe.counts ().allocations, 0u);
}
#endif

} // namespace
} // namespace Dovren::Test
