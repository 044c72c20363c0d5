#include "editor/lampview.h"

#include "controller/controller.h"

#include "vstgui/lib/events.h"

#include <algorithm>
#include <cmath>

namespace Dovren {

using namespace VSTGUI;

namespace {

constexpr float kTwoPi = 6.2831855f; // 2 pi in single precision
constexpr std::int32_t kTraceSpan = 1536; // samples covered by one trace: 512 points, every third
constexpr std::int32_t kTraceStride = 3;
constexpr std::uint32_t kMinTraceBlock = 1535; // a shorter latest block leaves the displays alone
constexpr std::int32_t kLastAnalysedBin = LampView::kFftSize / 2 - 1;

double clampUnit (double x)
{
	return std::clamp (x, 0., 1.);
}

// One set of unrolled ring samples per thread, shared by all lamps on that thread: the analysis
// never runs re-entrantly, and a lamp on another thread never sees this thread's buffer.
std::vector<float>& spectrumScratch ()
{
	thread_local std::vector<float> scratch (LampView::kFftSize, 0.f);
	return scratch;
}

// The power of each bin of one analysis, likewise.
std::vector<float>& binPowerScratch ()
{
	thread_local std::vector<float> power (LampView::kFftSize / 2, 0.f);
	return power;
}

// The plain product formula in single precision (std::complex's operator* may take the slower
// Annex G path for infinities and NaN).
std::complex<float> multiply (const std::complex<float>& a, const std::complex<float>& b)
{
	return {a.real () * b.real () - a.imag () * b.imag (),
	        a.real () * b.imag () + a.imag () * b.real ()};
}

// exp(-2 pi i k / N) for k < N / 2 with N = kFftSize, in double and then rounded, so that no
// error builds up along a recurrence.
const std::vector<std::complex<float>>& fftTwiddles ()
{
	static const std::vector<std::complex<float>> table = [] {
		std::vector<std::complex<float>> t (LampView::kFftSize / 2);
		for (std::size_t k = 0; k < t.size (); ++k)
		{
			const double angle = -6.283185307179586 * static_cast<double> (k) / LampView::kFftSize;
			t[k] = {static_cast<float> (std::cos (angle)), static_cast<float> (std::sin (angle))};
		}
		return t;
	}();
	return table;
}

// In-place radix-2 decimation-in-time FFT of n <= kFftSize / 2 points, forward
// (exp(-2 pi i kn / n)), unnormalised, in single precision.
void forwardFft (std::complex<float>* x, std::int32_t n)
{
	const std::complex<float>* twiddles = fftTwiddles ().data ();
	std::int32_t j = 0;
	for (std::int32_t i = 1; i < n; ++i)
	{
		std::int32_t bit = n >> 1;
		while (j & bit)
		{
			j &= ~bit;
			bit >>= 1;
		}
		j |= bit;
		if (i < j)
			std::swap (x[i], x[j]);
	}
	for (std::int32_t len = 2; len <= n; len <<= 1)
	{
		const std::int32_t half = len / 2;
		const std::int32_t stride = LampView::kFftSize / len;
		for (std::int32_t b = 0; b < n; b += len)
		{
			for (std::int32_t k = 0; k < half; ++k)
			{
				const std::complex<float> u = x[b + k];
				const std::complex<float> t = multiply (x[b + k + half], twiddles[k * stride]);
				x[b + k] = u + t;
				x[b + k + half] = u - t;
			}
		}
	}
}

// The power of bins 0 .. N / 2 - 1 of the N = kFftSize point transform of real samples, from
// one transform of N / 2 points whose real parts hold the even samples and imaginary parts the
// odd ones: half the work of the full complex transform, the same bins.
void realSpectrumPower (std::complex<float>* z, float* binPower)
{
	constexpr std::int32_t m = LampView::kFftSize / 2;
	forwardFft (z, m);
	const std::complex<float>* twiddles = fftTwiddles ().data ();
	for (std::int32_t k = 0; k < m; ++k)
	{
		const std::complex<float> a = z[k], b = std::conj (z[(m - k) % m]);
		const std::complex<float> even = 0.5f * (a + b);
		const std::complex<float> oddTimesI = 0.5f * (a - b); // i times the odd samples' bin
		const std::complex<float> odd (oddTimesI.imag (), -oddTimesI.real ());
		const std::complex<float> x = even + multiply (twiddles[k], odd);
		binPower[k] = x.real () * x.real () + x.imag () * x.imag ();
	}
}

} // namespace

LampView::LampView (const CRect& size)
: CView (size)
, window (kFftSize)
, fftBuffer (kFftSize / 2)
, waterfall (static_cast<std::size_t> (kDefaultWaterfallRows) * kBandCount, 0.f)
{
	setTransparency (true);
	setMouseEnabled (true);
	for (std::int32_t i = 0; i < kFftSize; ++i)
		window[i] = 0.5f - 0.5f * std::cos (kTwoPi * static_cast<float> (i) /
		                                    static_cast<float> (kFftSize - 1));
	// Reserved once, so that ageing and refilling the traces never allocates in the tick.
	for (auto& trace : traces)
		trace.reserve (kTraceSpan / kTraceStride);
}

CBaseObject* LampView::newCopy () const
{
	return new LampView (*this);
}

bool LampView::attached (CView* parent)
{
	if (!CView::attached (parent))
		return false;
	timer = makeOwned<CVSTGUITimer> ([this] (CVSTGUITimer*) { onTimer (); }, 16, true);
	return true;
}

bool LampView::removed (CView* parent)
{
	if (timer)
	{
		timer->stop ();
		timer = nullptr;
	}
	return CView::removed (parent);
}

void LampView::setController (Steinberg::Vst::EditController* newController)
{
	editController = newController;
	controller = dynamic_cast<OrvikVelmoController*> (newController);
}

void LampView::setGlass (const CPoint& centre, double radius)
{
	glassCentre = centre;
	glassRadius = radius;
	hasGlass = radius > 0.;
}

void LampView::discGeometry (CPoint& centre, double& radius) const
{
	const CRect& size = getViewSize ();
	if (hasGlass)
	{
		centre = CPoint (size.left + glassCentre.x, size.top + glassCentre.y);
		radius = glassRadius;
		return;
	}
	centre = CPoint (size.left + 0.5 * size.getWidth (), size.top + 0.5 * size.getHeight ());
	radius = 0.35 * std::min (size.getWidth (), size.getHeight ());
}

void LampView::invalid ()
{
	setDirty (false);
	CPoint centre;
	double radius;
	discGeometry (centre, radius);
	// A unit to spare for the antialiased rim.
	const double reach = std::max (radius, 0.) + 1.;
	CRect square (centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
	square.bound (getViewSize ());
	if (!square.isEmpty ())
		invalidRect (square);
}

void LampView::updateTint ()
{
	const double h = knobValues[0];
	const double m = knobValues[1];
	const double b = knobValues[2];
	if (h + m + b <= 0.0001)
	{
		tint = {0.86, 0.92, 0.88};
		return;
	}
	// Highs lean blue, mids green, bass red; the strongest channel is scaled to 1.
	const double red = 0.3 * h + 0.61 * m + 1. * b;
	const double green = 0.71 * h + 1. * m + 0.6 * b;
	const double blue = 1. * h + 0.58 * m + 0.32 * b;
	const double peak = std::max ({red, green, blue});
	tint = {red / peak, green / peak, blue / peak};
}

void LampView::onTimer ()
{
	if (!editController)
		return;

	bool changed = false;
	bool knobsChanged = false;
	for (Steinberg::Vst::ParamID id = 0; id < 3; ++id)
	{
		const double v = editController->getParamNormalized (id);
		if (v != knobValues[id])
		{
			knobValues[id] = v;
			knobsChanged = true;
		}
	}
	if (knobsChanged)
	{
		updateTint ();
		changed = true;
	}
	// Only a move of more than 0.0001 counts, so that meter jitter does not repaint the lamp.
	const double level = clampUnit (editController->getParamNormalized (3));
	if (std::abs (level - lampLevel) > 0.0001)
	{
		lampLevel = level;
		changed = true;
	}

	if (!controller)
	{
		if (changed)
			invalid ();
		return;
	}
	if (controller->blocksReceived != seenBlocks)
	{
		// However many blocks arrived since the last tick, the newest one is taken once.
		seenBlocks = controller->blocksReceived;
		if (controller->scopeCount > kMinTraceBlock)
		{
			takeTrace ();
			analyseSpectrum ();
			pushWaterfallRow ();
		}
		seenMode = controller->displayMode;
		invalid ();
		return;
	}
	if (controller->displayMode != seenMode)
	{
		seenMode = controller->displayMode;
		invalid ();
	}
	else if (changed)
		invalid ();
}

void LampView::takeTrace ()
{
	const float* s = controller->scopeSamples;
	const auto n = static_cast<std::int32_t> (
	    std::min<std::uint32_t> (controller->scopeCount, std::size (controller->scopeSamples)));

	// A rising zero crossing in the first quarter keeps a periodic signal standing still.
	std::int32_t trigger = 0;
	for (std::int32_t i = 1; i < n / 4; ++i)
	{
		if (s[i - 1] < 0.f && s[i] >= 0.f)
		{
			trigger = i;
			break;
		}
	}
	for (std::int32_t k = 0; k + 1 < kTraceCount; ++k)
		traces[k] = traces[k + 1];
	auto& newest = traces[kTraceCount - 1];
	newest.clear ();
	for (std::int32_t i = trigger; i < n && i <= trigger + kTraceSpan - 1; i += kTraceStride)
		newest.push_back (s[i]);
}

void LampView::analyseSpectrum ()
{
	auto& scratch = spectrumScratch ();
	const std::int32_t write = controller->historyWrite;
	for (std::int32_t i = 0; i < kFftSize; ++i)
		scratch[i] = controller->historyRing[static_cast<std::uint32_t> (write + i) % kFftSize];

	// NaN fails the comparison and falls back to 1000 Hz as well.
	const double fs =
	    controller->scopeSampleRate > 1000.f ? static_cast<double> (controller->scopeSampleRate)
	                                         : 1000.;

	double windowSum = 0.;
	for (std::int32_t i = 0; i < kFftSize; ++i)
		windowSum += window[i];
	for (std::int32_t i = 0; i < kFftSize / 2; ++i)
		fftBuffer[i] = std::complex<float> (scratch[2 * i] * window[2 * i], scratch[2 * i + 1] * window[2 * i + 1]);
	float* binPower = binPowerScratch ().data ();
	realSpectrumPower (fftBuffer.data (), binPower);

	// With this gain a full-scale sine centred on a bin reads 0 dB.
	const double g = 2. / windowSum;
	const double n = kFftSize;
	for (std::int32_t b = 0; b < kBandCount; ++b)
	{
		const double f0 = 20. * std::pow (1000., b / 128.);
		const double f1 = 20. * std::pow (1000., (b + 1) / 128.);
		const double fc = std::sqrt (f0 * f1);
		auto lo = static_cast<std::int32_t> (std::ceil (n * f0 / fs));
		auto hi = static_cast<std::int32_t> (std::floor (n * f1 / fs));
		double p;
		if (hi > lo)
		{
			lo = std::clamp (lo, 1, kLastAnalysedBin);
			hi = std::clamp (hi, lo, kLastAnalysedBin);
			float peak = 0.f;
			for (std::int32_t k = lo; k <= hi; ++k)
				peak = std::max (peak, binPower[k]);
			p = peak;
		}
		else
		{
			// A band narrower than a bin interpolates between the two bins around its centre.
			const double pos = n * fc / fs;
			const std::int32_t k = std::clamp (static_cast<std::int32_t> (pos), 1,
			                                   kLastAnalysedBin - 1);
			const double t = clampUnit (pos - k);
			p = binPower[k] * (1. - t) + binPower[k + 1] * t;
		}
		const double dB = 10. * std::log10 (p * g * g + 1e-14);
		// +3 dB per octave about 1 kHz, so that pink noise lies flat; -84..-6 dB maps to 0..1.
		const auto v =
		    static_cast<float> (clampUnit ((dB + 3. * std::log2 (fc / 1000.) + 84.) / 78.));
		if (v > bands[b])
			bands[b] = v;
		else
			bands[b] = 0.86f * bands[b] + 0.14f * v;
	}
}

void LampView::pushWaterfallRow ()
{
	std::copy (bands.begin (), bands.end (),
	           waterfall.begin () + static_cast<std::ptrdiff_t> (waterfallRow) * kBandCount);
	waterfallRow = (waterfallRow + 1) % waterfallRows;
}

void LampView::onMouseDownEvent (MouseDownEvent& event)
{
	if (!controller || !event.buttonState.isLeft ())
		return;
	CPoint centre;
	double radius;
	discGeometry (centre, radius);
	const double dx = event.mousePosition.x - centre.x;
	const double dy = event.mousePosition.y - centre.y;
	if (dx * dx + dy * dy > radius * radius)
		return;
	controller->storeDisplayMode (controller->displayMode + 1);
	invalid ();
	event.consumed = true;
}

} // namespace Dovren
