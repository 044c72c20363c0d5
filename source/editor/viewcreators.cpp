/*
 * Makes the lamp, the LED and the knob available to VSTGUI's UI descriptions. registerCustomViews
 * constructs one creator per view class, and each constructor enters its object in the view
 * factory. From then on the factory finds a creator by its view name, has it create a view with a
 * provisional size, and passes the description's attributes to apply, which forwards the usable
 * ones to the view's setters. The attribute name and type queries describe the same attributes to
 * the factory.
 */
#include "editor/viewcreators.h"

#include "editor/lampview.h"
#include "editor/peakled.h"
#include "editor/velmoknob.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/uidescription/uiattributes.h"
#include "vstgui/uidescription/uiviewfactory.h"

#include <string>

namespace Dovren {

using namespace VSTGUI;

namespace {

// These strings are the spelling used in the UI description, so changing one makes existing
// descriptions lose that setting. Each is shared by apply and the attribute queries, which keeps
// them in agreement.
const std::string kStepCount = "step-count";
const std::string kCoarseStep = "coarse-step";
const std::string kGlassCentre = "glass-centre";
const std::string kGlassRadius = "glass-radius";
const std::string kLensCentre = "lens-centre";
const std::string kLensRadius = "lens-radius";

// A point and a radius, only when the description gives both in readable form.
bool readCircle (const UIAttributes& attributes, const std::string& centreName,
                 const std::string& radiusName, CPoint& centre, double& radius)
{
	// Both outputs get a defined value before reading, so callers may pass an uninitialised
	// radius. After a false return they may hold half a circle and should not be used.
	centre = CPoint (0., 0.);
	radius = 0.;
	const bool hasCentre = attributes.getPointAttribute (centreName, centre);
	const bool hasRadius = attributes.getDoubleAttribute (radiusName, radius);
	return hasCentre && hasRadius;
}

} // namespace

void registerCustomViews ()
{
	// Function-local statics: constructed (and so registered) once, safely against concurrent
	// first calls; a constructor that throws leaves its creator to be made on the next call.
	static VelmoKnobCreator knobCreator;
	static LampViewCreator lampCreator;
	static PeakLedCreator ledCreator;
	// Only frames whose editor reports no knob mode of its own fall back on this default.
	CFrame::kDefaultKnobMode = kLinearMode;
}

// ---------------------------------------------------------------------------------------------

VelmoKnobCreator::VelmoKnobCreator ()
{
	// The factory keeps referring to this object after the constructor returns, so a creator has
	// to live as long as the factory may use it; a local, non-static one would not do.
	UIViewFactory::registerViewCreator (*this);
}

IdStringPtr VelmoKnobCreator::getViewName () const
{
	return "VelmoKnob";
}

IdStringPtr VelmoKnobCreator::getBaseViewName () const
{
	// Naming the base lets the factory apply the inherited attributes as well, such as the
	// filmstrip bitmap. They are applied after this creator's own and can therefore override what
	// the setters below have set.
	return "CAnimKnob";
}

UTF8StringPtr VelmoKnobCreator::getDisplayName () const
{
	return "Velmo Knob";
}

CView* VelmoKnobCreator::create (const UIAttributes&, const IUIDescription*) const
{
	// A provisional size; the size attribute handled by the base view's creator normally replaces
	// it.
	return new VelmoKnob (CRect (0, 0, 60, 60));
}

bool VelmoKnobCreator::apply (CView* view, const UIAttributes& attributes,
                              const IUIDescription*) const
{
	// The factory passes a plain CView, so the cast confirms the type before a knob setter is
	// called; another kind of view is left untouched and reported as not handled.
	auto* knob = dynamic_cast<VelmoKnob*> (view);
	if (!knob)
		return false;
	std::int32_t value = 0;
	// A missing, unreadable or too small number leaves the knob's present setting, which is 11
	// positions for a new knob. With step-count 101 and coarse-step 10, the coarse grid has 11
	// positions: 0, 10 and so on up to 100.
	if (attributes.getIntegerAttribute (kStepCount, value) && value > 1)
		knob->setStepCount (value);
	value = 0;
	if (attributes.getIntegerAttribute (kCoarseStep, value) && value > 1)
		knob->setCoarseStep (value);
	return true;
}

bool VelmoKnobCreator::getAttributeNames (StringList& attributeNames) const
{
	attributeNames.emplace_back (kStepCount);
	attributeNames.emplace_back (kCoarseStep);
	return true;
}

IViewCreator::AttrType VelmoKnobCreator::getAttributeType (const string& attributeName) const
{
	// A new attribute has to be added here as well as in getAttributeNames and apply, or it is
	// listed without a usable type.
	if (attributeName == kStepCount || attributeName == kCoarseStep)
		return kIntegerType;
	return kUnknownType;
}

bool VelmoKnobCreator::getAttributeValue (CView* view, const string& attributeName,
                                          string& stringValue, const IUIDescription*) const
{
	auto* knob = dynamic_cast<VelmoKnob*> (view);
	if (!knob)
		return false;
	if (attributeName == kStepCount)
	{
		// Reports what the knob holds, not the text of the description, so a default appears here
		// even when the attribute was never given.
		stringValue = std::to_string (knob->getStepCount ());
		return true;
	}
	if (attributeName == kCoarseStep)
	{
		stringValue = std::to_string (knob->getCoarseStep ());
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------------------------

LampViewCreator::LampViewCreator ()
{
	UIViewFactory::registerViewCreator (*this);
}

IdStringPtr LampViewCreator::getViewName () const
{
	return "LampView";
}

IdStringPtr LampViewCreator::getBaseViewName () const
{
	return "CView";
}

UTF8StringPtr LampViewCreator::getDisplayName () const
{
	return "Lamp View";
}

CView* LampViewCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new LampView (CRect (0, 0, 200, 200));
}

bool LampViewCreator::apply (CView* view, const UIAttributes& attributes,
                             const IUIDescription*) const
{
	auto* lamp = dynamic_cast<LampView*> (view);
	if (!lamp)
		return false;
	CPoint centre;
	double radius;
	// The glass is set only from a complete circle. A description with just one of the two
	// attributes leaves the lamp's glass as it was, and apply still succeeds.
	if (readCircle (attributes, kGlassCentre, kGlassRadius, centre, radius))
		lamp->setGlass (centre, radius);
	return true;
}

bool LampViewCreator::getAttributeNames (StringList& attributeNames) const
{
	attributeNames.emplace_back (kGlassCentre);
	attributeNames.emplace_back (kGlassRadius);
	return true;
}

IViewCreator::AttrType LampViewCreator::getAttributeType (const string& attributeName) const
{
	// The types match the getters in readCircle: the centre is read as a point, the radius as a
	// floating-point number.
	if (attributeName == kGlassCentre)
		return kPointType;
	if (attributeName == kGlassRadius)
		return kFloatType;
	return kUnknownType;
}

// ---------------------------------------------------------------------------------------------

PeakLedCreator::PeakLedCreator ()
{
	UIViewFactory::registerViewCreator (*this);
}

IdStringPtr PeakLedCreator::getViewName () const
{
	return "PeakLed";
}

IdStringPtr PeakLedCreator::getBaseViewName () const
{
	return "CControl";
}

UTF8StringPtr PeakLedCreator::getDisplayName () const
{
	return "Peak LED";
}

CView* PeakLedCreator::create (const UIAttributes&, const IUIDescription*) const
{
	return new PeakLed (CRect (0, 0, 40, 40));
}

bool PeakLedCreator::apply (CView* view, const UIAttributes& attributes,
                            const IUIDescription*) const
{
	auto* led = dynamic_cast<PeakLed*> (view);
	if (!led)
		return false;
	CPoint centre;
	double radius;
	// The centre counts from the view's top-left corner: centre (12, 20) in a view at (100, 50)
	// puts the LED at (112, 70). Without a complete circle a new LED keeps radius 0, which makes
	// draw centre it and derive the radius from the view's size.
	if (readCircle (attributes, kLensCentre, kLensRadius, centre, radius))
		led->setLens (centre, radius);
	return true;
}

bool PeakLedCreator::getAttributeNames (StringList& attributeNames) const
{
	attributeNames.emplace_back (kLensCentre);
	attributeNames.emplace_back (kLensRadius);
	return true;
}

IViewCreator::AttrType PeakLedCreator::getAttributeType (const string& attributeName) const
{
	if (attributeName == kLensCentre)
		return kPointType;
	if (attributeName == kLensRadius)
		return kFloatType;
	return kUnknownType;
}

} // namespace Dovren
