// Draws the editor's bitmaps: the panel behind the views and the 41-frame knob filmstrip, each at
// the scale of every zoom factor the editor offers (0.5, 0.75, 1, 1.25) and at 2x for high-DPI
// screens. VSTGUI draws the bitmap whose scale matches zoom x screen scale exactly as a plain
// copy; any other would be resampled on every frame, blurred when enlarged and costly either way. The geometry here must match orvikvelmoeditor.uidesc (the numbers in the
// Layout block), since the panel carries the wells, bezels and scales that the views sit in.
//
// Build and run with resource/drawbitmaps.sh (needs Debian's g++ and libcairo2-dev).
#include <cairo/cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Layout, in editor points at 100 % zoom.
constexpr int kPanelW = 780;
constexpr int kPanelH = 400;
constexpr double kHeaderH = 64;
constexpr double kLampX = 165, kLampY = 232, kGlassR = 118;
constexpr double kKnobXs[3] = {405, 545, 685};
constexpr double kKnobY = 222;
constexpr int kKnobSize = 112;      // one filmstrip frame, square
constexpr int kKnobFrames = 41;     // the controls' 41 positions
constexpr double kValueW = 96, kValueTop = 296, kValueH = 28;
constexpr double kLedX = 738, kLedY = 32, kLedR = 8;
// The knob turns through 270 degrees, from 7:30 to 4:30 on a clock face.
constexpr double kSweepStart = 0.75 * kPi, kSweep = 1.5 * kPi;

struct Rgb { double r, g, b; };
constexpr Rgb kPanelTop {0.165, 0.173, 0.184};
constexpr Rgb kPanelBottom {0.118, 0.122, 0.133};
constexpr Rgb kHeader {0.082, 0.086, 0.094};
constexpr Rgb kAmber {0.91, 0.64, 0.26};
constexpr Rgb kLegend {0.80, 0.78, 0.72};

void setRgb (cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba (cr, c.r, c.g, c.b, a); }

void roundedRect (cairo_t* cr, double x, double y, double w, double h, double r)
{
	cairo_new_sub_path (cr);
	cairo_arc (cr, x + w - r, y + r, r, -kPi / 2, 0);
	cairo_arc (cr, x + w - r, y + h - r, r, 0, kPi / 2);
	cairo_arc (cr, x + r, y + h - r, r, kPi / 2, kPi);
	cairo_arc (cr, x + r, y + r, r, kPi, 1.5 * kPi);
	cairo_close_path (cr);
}

// A deterministic hash for the brushed-metal grain, so that regenerating gives identical files.
double grain (unsigned n)
{
	n = (n << 13) ^ n;
	n = n * (n * n * 15731u + 789221u) + 1376312589u;
	return double (n & 0x7fffffffu) / double (0x7fffffff);
}

void screw (cairo_t* cr, double x, double y, double angle)
{
	cairo_pattern_t* p = cairo_pattern_create_radial (x - 1.5, y - 1.5, 0.5, x, y, 5.5);
	cairo_pattern_add_color_stop_rgb (p, 0, 0.62, 0.63, 0.65);
	cairo_pattern_add_color_stop_rgb (p, 1, 0.22, 0.23, 0.25);
	cairo_arc (cr, x, y, 5.5, 0, 2 * kPi);
	cairo_set_source (cr, p);
	cairo_fill_preserve (cr);
	cairo_pattern_destroy (p);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.6);
	cairo_set_line_width (cr, 0.8);
	cairo_stroke (cr);
	cairo_set_source_rgba (cr, 0.08, 0.08, 0.09, 0.9);
	cairo_set_line_width (cr, 1.3);
	cairo_move_to (cr, x - 3.6 * std::cos (angle), y - 3.6 * std::sin (angle));
	cairo_line_to (cr, x + 3.6 * std::cos (angle), y + 3.6 * std::sin (angle));
	cairo_stroke (cr);
}

void centredText (cairo_t* cr, const char* text, double x, double y)
{
	cairo_text_extents_t e;
	cairo_text_extents (cr, text, &e);
	cairo_move_to (cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
	cairo_show_text (cr, text);
}

void knobScale (cairo_t* cr, double cx, double cy)
{
	// The recessed well the knob sits in.
	cairo_pattern_t* well = cairo_pattern_create_linear (0, cy - 60, 0, cy + 60);
	cairo_pattern_add_color_stop_rgb (well, 0, 0.055, 0.058, 0.063);
	cairo_pattern_add_color_stop_rgb (well, 1, 0.145, 0.15, 0.16);
	cairo_arc (cr, cx, cy, 59, 0, 2 * kPi);
	cairo_set_source (cr, well);
	cairo_fill (cr);
	cairo_pattern_destroy (well);
	cairo_arc (cr, cx, cy, 59, 0, 2 * kPi);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.07);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);

	// One tick per position, a longer one at every whole value (each 4 positions).
	for (int i = 0; i < kKnobFrames; ++i)
	{
		const double a = kSweepStart + kSweep * i / (kKnobFrames - 1);
		const bool major = i % 4 == 0;
		const double r0 = major ? 63 : 64.5, r1 = major ? 71 : 67.5;
		cairo_move_to (cr, cx + r0 * std::cos (a), cy + r0 * std::sin (a));
		cairo_line_to (cr, cx + r1 * std::cos (a), cy + r1 * std::sin (a));
		setRgb (cr, major ? kLegend : Rgb {0.5, 0.5, 0.48}, major ? 0.95 : 0.7);
		cairo_set_line_width (cr, major ? 1.6 : 0.9);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_stroke (cr);
	}
	cairo_select_font_face (cr, "DejaVu Sans Condensed", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
	cairo_set_font_size (cr, 10.5);
	setRgb (cr, kLegend, 0.85);
	// Numerals only at the ends and the middle: at 2 and 8 they would run into the next scale.
	for (int v = 0; v <= 10; v += 5)
	{
		const double a = kSweepStart + kSweep * v / 10.0;
		char text[4];
		std::snprintf (text, sizeof text, "%d", v);
		centredText (cr, text, cx + 79 * std::cos (a), cy + 79 * std::sin (a));
	}
	// The value window under the knob.
	const double x = cx - kValueW / 2;
	roundedRect (cr, x - 1, kValueTop - 1, kValueW + 2, kValueH + 2, 5);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.08);
	cairo_fill (cr);
	roundedRect (cr, x, kValueTop, kValueW, kValueH, 4);
	cairo_pattern_t* glass = cairo_pattern_create_linear (0, kValueTop, 0, kValueTop + kValueH);
	cairo_pattern_add_color_stop_rgb (glass, 0, 0.03, 0.03, 0.03);
	cairo_pattern_add_color_stop_rgb (glass, 1, 0.075, 0.07, 0.06);
	cairo_set_source (cr, glass);
	cairo_fill (cr);
	cairo_pattern_destroy (glass);
}

void lampBezel (cairo_t* cr)
{
	// Drop shadow, a chrome ring, then the black glass seat that the lamp view draws into.
	cairo_arc (cr, kLampX, kLampY + 4, kGlassR + 16, 0, 2 * kPi);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.45);
	cairo_fill (cr);
	cairo_pattern_t* ring = cairo_pattern_create_linear (kLampX - kGlassR, kLampY - kGlassR,
	                                                     kLampX + kGlassR, kLampY + kGlassR);
	cairo_pattern_add_color_stop_rgb (ring, 0, 0.72, 0.72, 0.70);
	cairo_pattern_add_color_stop_rgb (ring, 0.45, 0.30, 0.31, 0.32);
	cairo_pattern_add_color_stop_rgb (ring, 1, 0.12, 0.12, 0.13);
	cairo_arc (cr, kLampX, kLampY, kGlassR + 14, 0, 2 * kPi);
	cairo_set_source (cr, ring);
	cairo_fill (cr);
	cairo_pattern_destroy (ring);
	cairo_pattern_t* inner = cairo_pattern_create_linear (kLampX - kGlassR, kLampY - kGlassR,
	                                                      kLampX + kGlassR, kLampY + kGlassR);
	cairo_pattern_add_color_stop_rgb (inner, 0, 0.08, 0.08, 0.09);
	cairo_pattern_add_color_stop_rgb (inner, 1, 0.42, 0.42, 0.41);
	cairo_arc (cr, kLampX, kLampY, kGlassR + 5, 0, 2 * kPi);
	cairo_set_source (cr, inner);
	cairo_fill (cr);
	cairo_pattern_destroy (inner);
	cairo_pattern_t* seat = cairo_pattern_create_radial (kLampX, kLampY - 30, 10, kLampX, kLampY, kGlassR + 2);
	cairo_pattern_add_color_stop_rgb (seat, 0, 0.07, 0.075, 0.08);
	cairo_pattern_add_color_stop_rgb (seat, 1, 0.015, 0.015, 0.02);
	cairo_arc (cr, kLampX, kLampY, kGlassR + 2, 0, 2 * kPi);
	cairo_set_source (cr, seat);
	cairo_fill (cr);
	cairo_pattern_destroy (seat);
}

void drawPanel (cairo_t* cr)
{
	cairo_pattern_t* body = cairo_pattern_create_linear (0, 0, 0, kPanelH);
	cairo_pattern_add_color_stop_rgb (body, 0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
	cairo_pattern_add_color_stop_rgb (body, 1, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
	cairo_rectangle (cr, 0, 0, kPanelW, kPanelH);
	cairo_set_source (cr, body);
	cairo_fill (cr);
	cairo_pattern_destroy (body);

	// Brushed grain: faint horizontal streaks of random length and brightness.
	cairo_set_line_width (cr, 0.5);
	for (unsigned i = 0; i < 2600; ++i)
	{
		const double y = kHeaderH + grain (i * 3 + 1) * (kPanelH - kHeaderH);
		const double x = grain (i * 3 + 2) * kPanelW;
		const double len = 20 + 120 * grain (i * 3 + 3);
		const double light = grain (i * 7 + 5);
		cairo_set_source_rgba (cr, light, light, light, 0.018);
		cairo_move_to (cr, x, y);
		cairo_line_to (cr, x + len, y);
		cairo_stroke (cr);
	}

	// Header strip with an amber rule under it.
	cairo_rectangle (cr, 0, 0, kPanelW, kHeaderH);
	setRgb (cr, kHeader);
	cairo_fill (cr);
	cairo_rectangle (cr, 0, kHeaderH, kPanelW, 2);
	setRgb (cr, kAmber, 0.85);
	cairo_fill (cr);
	cairo_rectangle (cr, 0, kHeaderH + 2, kPanelW, 1);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.5);
	cairo_fill (cr);

	// Bevel around the whole faceplate.
	cairo_rectangle (cr, 0.5, 0.5, kPanelW - 1, kPanelH - 1);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.10);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
	cairo_rectangle (cr, 1.5, 1.5, kPanelW - 3, kPanelH - 3);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.5);
	cairo_stroke (cr);

	screw (cr, 14, kHeaderH + 16, 0.4);
	screw (cr, kPanelW - 14, kHeaderH + 16, 1.2);
	screw (cr, 14, kPanelH - 14, 2.1);
	screw (cr, kPanelW - 14, kPanelH - 14, 0.9);

	// Divider between the lamp and the controls.
	cairo_rectangle (cr, 318, kHeaderH + 26, 1, kPanelH - kHeaderH - 52);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.55);
	cairo_fill (cr);
	cairo_rectangle (cr, 319, kHeaderH + 26, 1, kPanelH - kHeaderH - 52);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.06);
	cairo_fill (cr);

	lampBezel (cr);
	for (double x : kKnobXs)
		knobScale (cr, x, kKnobY);

	// The LED's seat.
	cairo_arc (cr, kLedX, kLedY, kLedR + 4, 0, 2 * kPi);
	cairo_set_source_rgb (cr, 0.03, 0.03, 0.035);
	cairo_fill_preserve (cr);
	cairo_set_source_rgba (cr, 1, 1, 1, 0.12);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
	cairo_arc (cr, kLedX, kLedY, kLedR, 0, 2 * kPi);
	cairo_set_source_rgb (cr, 0.10, 0.09, 0.08);
	cairo_fill (cr);
}

void drawKnobFrame (cairo_t* cr, int frame)
{
	const double c = kKnobSize / 2.0;
	const double angle = kSweepStart + kSweep * frame / (kKnobFrames - 1);

	// Soft shadow that the knob casts into its well.
	cairo_pattern_t* shadow = cairo_pattern_create_radial (c, c + 4, 40, c, c + 4, 55);
	cairo_pattern_add_color_stop_rgba (shadow, 0, 0, 0, 0, 0.7);
	cairo_pattern_add_color_stop_rgba (shadow, 1, 0, 0, 0, 0);
	cairo_arc (cr, c, c + 4, 55, 0, 2 * kPi);
	cairo_set_source (cr, shadow);
	cairo_fill (cr);
	cairo_pattern_destroy (shadow);

	// Knurled skirt: black anodised, with ridges that turn with the knob.
	cairo_arc (cr, c, c, 47, 0, 2 * kPi);
	cairo_set_source_rgb (cr, 0.07, 0.07, 0.075);
	cairo_fill (cr);
	for (int i = 0; i < 48; ++i)
	{
		const double a = angle + 2 * kPi * i / 48;
		cairo_move_to (cr, c + 41 * std::cos (a), c + 41 * std::sin (a));
		cairo_line_to (cr, c + 47 * std::cos (a), c + 47 * std::sin (a));
	}
	cairo_set_source_rgba (cr, 1, 1, 1, 0.13);
	cairo_set_line_width (cr, 1.1);
	cairo_stroke (cr);
	cairo_pattern_t* rim = cairo_pattern_create_linear (0, c - 47, 0, c + 47);
	cairo_pattern_add_color_stop_rgba (rim, 0, 1, 1, 1, 0.22);
	cairo_pattern_add_color_stop_rgba (rim, 0.5, 1, 1, 1, 0);
	cairo_pattern_add_color_stop_rgba (rim, 1, 0, 0, 0, 0.4);
	cairo_arc (cr, c, c, 47, 0, 2 * kPi);
	cairo_set_source (cr, rim);
	cairo_fill (cr);
	cairo_pattern_destroy (rim);

	// Machined aluminium cap: a fixed light from above, so it does not turn with the frames.
	cairo_pattern_t* cap = cairo_pattern_create_linear (0, c - 38, 0, c + 38);
	cairo_pattern_add_color_stop_rgb (cap, 0, 0.58, 0.59, 0.61);
	cairo_pattern_add_color_stop_rgb (cap, 1, 0.24, 0.25, 0.27);
	cairo_arc (cr, c, c, 38, 0, 2 * kPi);
	cairo_set_source (cr, cap);
	cairo_fill (cr);
	cairo_pattern_destroy (cap);
	for (int ring = 4; ring < 36; ring += 3)
	{
		cairo_arc (cr, c, c, ring, 0, 2 * kPi);
		cairo_set_source_rgba (cr, ring % 2 ? 1 : 0, ring % 2 ? 1 : 0, ring % 2 ? 1 : 0, 0.035);
		cairo_set_line_width (cr, 1.2);
		cairo_stroke (cr);
	}
	cairo_pattern_t* sheen = cairo_pattern_create_radial (c - 12, c - 16, 2, c, c, 38);
	cairo_pattern_add_color_stop_rgba (sheen, 0, 1, 1, 1, 0.32);
	cairo_pattern_add_color_stop_rgba (sheen, 1, 1, 1, 1, 0);
	cairo_arc (cr, c, c, 38, 0, 2 * kPi);
	cairo_set_source (cr, sheen);
	cairo_fill (cr);
	cairo_pattern_destroy (sheen);
	cairo_arc (cr, c, c, 38, 0, 2 * kPi);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.55);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);

	// Pointer: an amber line from near the centre to the skirt, with a dark groove beside it.
	const double ux = std::cos (angle), uy = std::sin (angle);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	cairo_move_to (cr, c + 12 * ux, c + 12 * uy + 0.8);
	cairo_line_to (cr, c + 44 * ux, c + 44 * uy + 0.8);
	cairo_set_source_rgba (cr, 0, 0, 0, 0.6);
	cairo_set_line_width (cr, 5);
	cairo_stroke (cr);
	cairo_move_to (cr, c + 12 * ux, c + 12 * uy);
	cairo_line_to (cr, c + 44 * ux, c + 44 * uy);
	setRgb (cr, kAmber);
	cairo_set_line_width (cr, 3.2);
	cairo_stroke (cr);
}

bool write (cairo_surface_t* s, const std::string& path)
{
	if (cairo_surface_write_to_png (s, path.c_str ()) != CAIRO_STATUS_SUCCESS)
	{
		std::fprintf (stderr, "drawbitmaps: cannot write %s\n", path.c_str ());
		return false;
	}
	return true;
}

// "knob.png" at 1x, "knob_0.75x.png" and so on otherwise: VSTGUI reads the scale from the name.
std::string suffix (double scale)
{
	if (scale == 1.0)
		return ".png";
	char text[32];
	std::snprintf (text, sizeof text, "_%gx.png", scale);
	return text;
}

int scaled (int points, double scale) { return int (std::lround (points * scale)); }

bool render (const std::string& dir, double scale)
{
	bool ok = true;

	cairo_surface_t* panel = cairo_image_surface_create (CAIRO_FORMAT_RGB24, scaled (kPanelW, scale), scaled (kPanelH, scale));
	cairo_t* cr = cairo_create (panel);
	cairo_scale (cr, scale, scale);
	drawPanel (cr);
	cairo_destroy (cr);
	ok = write (panel, dir + "/panel" + suffix (scale)) && ok;
	cairo_surface_destroy (panel);

	// Each frame must come out a whole number of pixels high at every scale (112 points: 56, 84,
	// 112, 140, 224), or the frames would drift against the knob's frame height.
	cairo_surface_t* strip = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, scaled (kKnobSize, scale),
	                                                     scaled (kKnobSize, scale) * kKnobFrames);
	cr = cairo_create (strip);
	cairo_scale (cr, scale, scale);
	for (int f = 0; f < kKnobFrames; ++f)
	{
		cairo_save (cr);
		cairo_translate (cr, 0, f * kKnobSize);
		cairo_rectangle (cr, 0, 0, kKnobSize, kKnobSize);
		cairo_clip (cr);
		drawKnobFrame (cr, f);
		cairo_restore (cr);
	}
	cairo_destroy (cr);
	ok = write (strip, dir + "/knob" + suffix (scale)) && ok;
	cairo_surface_destroy (strip);
	return ok;
}

} // namespace

int main (int argc, char** argv)
{
	const std::string dir = argc > 1 ? argv[1] : ".";
	bool ok = true;
	for (double scale : {0.5, 0.75, 1.0, 1.25, 2.0})
		ok = render (dir, scale) && ok;
	return ok ? 0 : 1;
}
