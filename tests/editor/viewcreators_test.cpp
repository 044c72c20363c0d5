/*
 * Checks the creators that let a UI description make the knob, the lamp and the LED by name and
 * set their attributes. Some tests go through the view factory with build and buildAs, which
 * covers registration and the order in which attributes are applied; others call a creator
 * directly to see what it accepts, refuses and reports. The factory's entries are shared by the
 * whole process, so registerCustomViews has to run before a test makes creators of its own, and
 * the test that removes the knob's entry has to put one back.
 */
#include "editor/viewcreators.h"

#include "editor/lampview.h"
#include "editor/peakled.h"
#include "editor/velmoknob.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/uidescription/uiattributes.h"
#include "vstgui/uidescription/uiviewfactory.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>

namespace Dovren::Test {
namespace {

using namespace VSTGUI;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// Builds a view the way the UI description does: the factory finds the creator by class name,
// applies its attributes and then those of the base classes.
SharedPointer<CView> build (const std::string& className, const Attributes& attributes)
{
	// Repeated calls register nothing new, so every build can make one and no test depends on
	// another having run first.
	registerCustomViews ();
	UIAttributes attrs;
	attrs.setAttribute ("class", className);
	for (const auto& [name, value] : attributes)
		attrs.setAttribute (name, value);
	UIViewFactory factory;
	// The factory hands over a reference, which owned takes without adding one. A class name it
	// does not know gives null, which the registration test relies on.
	return owned (factory.createView (attrs, nullptr));
}

// The same, typed; null when the factory made no view of that class.
template <typename View>
SharedPointer<View> buildAs (const std::string& className, const Attributes& attributes)
{
	auto view = build (className, attributes);
	// The result holds its own reference, so the view survives the release of the local pointer.
	return SharedPointer<View> (view.template cast<View> ());
}

// Creators made by a test register themselves too; the factory ignores a second creator of a
// name it already knows, so the program's own creators are registered first. The factory then
// never points at the test's creators, and they may die with the test (they do not unregister,
// which would drop the program's creator of the same name).
TEST (ViewCreators, NamesBasesAndDisplayNames)
{
	registerCustomViews ();
	const VelmoKnobCreator knob;
	const LampViewCreator lamp;
	const PeakLedCreator led;
	struct Case
	{
		const IViewCreator& creator;
		std::string name, base, display;
	} cases[] = {
	    {knob, "VelmoKnob", "CAnimKnob", "Velmo Knob"},
	    {lamp, "LampView", "CView", "Lamp View"},
	    {led, "PeakLed", "CControl", "Peak LED"},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ (c.creator.getViewName (), c.name);
		EXPECT_EQ (c.creator.getBaseViewName (), c.base);
		EXPECT_EQ (std::string (c.creator.getDisplayName ()), c.display);
		// These can stay uninitialised: the range call is expected to return false, and neither is
		// read afterwards.
		double lo, hi;
		IViewCreator::ConstStringPtrList values;
		EXPECT_FALSE (c.creator.getAttributeValueRange ("x", lo, hi));
		EXPECT_FALSE (c.creator.getPossibleListValues ("x", values));
	}
}

TEST (ViewCreators, CreateMakesEachClassAtItsDefaultSize)
{
	struct Case
	{
		std::string className;
		CRect size;
	} cases[] = {{"VelmoKnob", CRect (0, 0, 60, 60)},
	             {"LampView", CRect (0, 0, 200, 200)},
	             {"PeakLed", CRect (0, 0, 40, 40)}};
	for (const auto& c : cases)
	{
		// No size attribute is given, so the size is the one the creator itself chooses.
		auto view = build (c.className, {});
		ASSERT_TRUE (view) << c.className;
		EXPECT_EQ (view->getViewSize (), c.size) << c.className;
		// The factory must recognise the view under its own name, not under that of its base
		// class.
		EXPECT_EQ (std::string (UIViewFactory::getViewName (view)), c.className);
	}
	// A matching name does not prove the C++ type; buildAs gives null if the object is of another
	// class.
	EXPECT_TRUE (buildAs<VelmoKnob> ("VelmoKnob", {}));
	EXPECT_TRUE (buildAs<LampView> ("LampView", {}));
	EXPECT_TRUE (buildAs<PeakLed> ("PeakLed", {}));
}

TEST (ViewCreators, KnobStepSettingsOnlyAboveOne)
{
	struct Case
	{
		Attributes attributes;
		// Settings of 1 or less, and text that is no number, are dropped before they reach the
		// knob. That differs from calling the setter: setStepCount (1) stores 2, while the
		// attribute "1" leaves the default of 11.
		std::int32_t steps, coarse;
	} cases[] = {
	    {{}, 11, 1},
	    {{{"step-count", "41"}}, 41, 1},
	    {{{"step-count", "1"}}, 11, 1},
	    {{{"step-count", "0"}}, 11, 1},
	    {{{"step-count", "-7"}}, 11, 1},
	    {{{"step-count", "many"}}, 11, 1},
	    {{{"coarse-step", "4"}}, 11, 4},
	    {{{"coarse-step", "1"}}, 11, 1},
	    {{{"coarse-step", "0"}}, 11, 1},
	    {{{"step-count", "21"}, {"coarse-step", "5"}}, 21, 5},
	};
	for (const auto& c : cases)
	{
		auto knob = buildAs<VelmoKnob> ("VelmoKnob", c.attributes);
		ASSERT_TRUE (knob);
		EXPECT_EQ (knob->getStepCount (), c.steps);
		EXPECT_EQ (knob->getCoarseStep (), c.coarse);
		// The wheel increment follows the step count alone: 41 positions give 1 / 40, and a coarse
		// step of 4 still leaves 1 / 10.
		EXPECT_FLOAT_EQ (knob->getWheelInc (), 1.f / static_cast<float> (c.steps - 1));
	}
}

TEST (ViewCreators, BaseKnobAttributesApplyAfterOurs)
{
	// setStepCount turns inversion off, but the base knob's attributes come afterwards.
	auto knob = buildAs<VelmoKnob> ("VelmoKnob", {{"step-count", "41"}, {"inverse-bitmap", "true"}});
	ASSERT_TRUE (knob);
	// In the opposite order this would be false, since setStepCount clears the flag.
	EXPECT_TRUE (knob->getInverseBitmap ());
	EXPECT_EQ (knob->getStepCount (), 41);
}

TEST (ViewCreators, DiscGeometryNeedsBothAttributes)
{
	struct Case
	{
		Attributes attributes;
		// True only when both attributes are present and readable. A centre alone, a radius alone
		// or a radius of "wide" leaves the view with its automatic geometry; no half of a pair is
		// applied.
		bool custom;
	} cases[] = {
	    {{{"glass-centre", "30, 40"}, {"glass-radius", "25"}}, true},
	    {{{"glass-centre", "30, 40"}}, false},
	    {{{"glass-radius", "25"}}, false},
	    {{{"glass-centre", "30, 40"}, {"glass-radius", "wide"}}, false},
	};
	for (const auto& c : cases)
	{
		auto lamp = buildAs<LampView> ("LampView", c.attributes);
		ASSERT_TRUE (lamp);
		CPoint centre;
		double radius;
		lamp->discGeometry (centre, radius);
		// discGeometry returns the geometry in effect. Without a custom glass that is the middle
		// of the default 200 x 200 view and a radius of 70, which is 0.35 of its side.
		EXPECT_EQ (centre, c.custom ? CPoint (30, 40) : CPoint (100, 100));
		EXPECT_EQ (radius, c.custom ? 25. : 70.);

		// The LED goes through the same cases under its own attribute names.
		Attributes ledAttributes;
		for (const auto& [name, value] : c.attributes)
			ledAttributes.emplace_back (name == "glass-centre" ? "lens-centre" : "lens-radius", value);
		auto led = buildAs<PeakLed> ("PeakLed", ledAttributes);
		ASSERT_TRUE (led);
		// Unlike discGeometry, these getters return the stored settings, so an LED without a lens
		// reports (0, 0) and 0 and not its automatic centre.
		EXPECT_EQ (led->getLensCentre (), c.custom ? CPoint (30, 40) : CPoint (0, 0));
		EXPECT_EQ (led->getLensRadius (), c.custom ? 25. : 0.);
	}
	// A zero radius is passed on; the views treat it as no custom geometry.
	auto led = buildAs<PeakLed> ("PeakLed", {{"lens-centre", "3, 4"}, {"lens-radius", "0"}});
	EXPECT_EQ (led->getLensCentre (), CPoint (3, 4));
}

TEST (ViewCreators, ApplyRefusesOtherViews)
{
	registerCustomViews ();
	VelmoKnobCreator knobCreator;
	LampViewCreator lampCreator;
	PeakLedCreator ledCreator;
	UIAttributes attrs;
	// One valid attribute set serves all calls, so a refusal can only come from the view; the knob
	// at the end accepts the same set and takes 41 from it.
	attrs.setAttribute ("step-count", "41");
	auto plain = makeOwned<CView> (CRect (0, 0, 10, 10));
	auto lamp = makeOwned<LampView> (CRect (0, 0, 10, 10));
	auto knob = makeOwned<VelmoKnob> (CRect (0, 0, 10, 10));
	// The casts give the braced list a single element type; three different pointer types could
	// not be deduced to one.
	for (const IViewCreator* creator :
	     {static_cast<const IViewCreator*> (&knobCreator), static_cast<const IViewCreator*> (&lampCreator),
	      static_cast<const IViewCreator*> (&ledCreator)})
	{
		EXPECT_FALSE (creator->apply (nullptr, attrs, nullptr)) << creator->getViewName ();
		EXPECT_FALSE (creator->apply (plain, attrs, nullptr)) << creator->getViewName ();
	}
	// Being a custom view is not enough: each creator wants its own class.
	EXPECT_FALSE (knobCreator.apply (lamp, attrs, nullptr));
	EXPECT_FALSE (lampCreator.apply (knob, attrs, nullptr));
	EXPECT_TRUE (knobCreator.apply (knob, attrs, nullptr));
	EXPECT_EQ (knob->getStepCount (), 41);
}

TEST (ViewCreators, AttributeNamesAndTypes)
{
	registerCustomViews ();
	VelmoKnobCreator knob;
	LampViewCreator lamp;
	PeakLedCreator led;
	struct Case
	{
		const IViewCreator& creator;
		std::string first, second;
		IViewCreator::AttrType firstType, secondType;
	} cases[] = {
	    {knob, "step-count", "coarse-step", IViewCreator::kIntegerType, IViewCreator::kIntegerType},
	    {lamp, "glass-centre", "glass-radius", IViewCreator::kPointType, IViewCreator::kFloatType},
	    {led, "lens-centre", "lens-radius", IViewCreator::kPointType, IViewCreator::kFloatType},
	};
	for (const auto& c : cases)
	{
		// The list starts with an entry to show that names are appended, in a fixed order, and
		// that the caller's contents are kept.
		IViewCreator::StringList names {"already-there"};
		EXPECT_TRUE (c.creator.getAttributeNames (names));
		EXPECT_EQ (names, (IViewCreator::StringList {"already-there", c.first, c.second}));
		EXPECT_EQ (c.creator.getAttributeType (c.first), c.firstType);
		EXPECT_EQ (c.creator.getAttributeType (c.second), c.secondType);
		std::string upper = c.first;
		// toupper is defined only for values of unsigned char and EOF, hence the cast of each
		// character.
		for (auto& ch : upper)
			ch = static_cast<char> (std::toupper (static_cast<unsigned char> (ch)));
		// Names are matched with their case, so "STEP-COUNT" is unknown.
		EXPECT_EQ (c.creator.getAttributeType (upper), IViewCreator::kUnknownType);
		// The size belongs to the base view's creator, which handles it separately; these creators
		// answer only for their own two names.
		EXPECT_EQ (c.creator.getAttributeType ("size"), IViewCreator::kUnknownType);
	}
}

TEST (ViewCreators, OnlyTheKnobReportsAttributeValues)
{
	registerCustomViews ();
	VelmoKnobCreator knobCreator;
	auto knob = makeOwned<VelmoKnob> (CRect (0, 0, 60, 60));
	std::string value = "untouched";
	// Values come back as decimal text and, as the 41 below shows, are read from the live knob,
	// not from the attributes it was built with.
	EXPECT_TRUE (knobCreator.getAttributeValue (knob, "step-count", value, nullptr));
	EXPECT_EQ (value, "11");
	EXPECT_TRUE (knobCreator.getAttributeValue (knob, "coarse-step", value, nullptr));
	EXPECT_EQ (value, "1");
	knob->setStepCount (41);
	knob->setCoarseStep (-2);
	EXPECT_TRUE (knobCreator.getAttributeValue (knob, "step-count", value, nullptr));
	EXPECT_EQ (value, "41");
	// Set back to a marker, so that the refused calls below are also seen to leave the string
	// alone.
	value = "untouched";
	EXPECT_FALSE (knobCreator.getAttributeValue (knob, "Step-Count", value, nullptr));
	EXPECT_FALSE (knobCreator.getAttributeValue (nullptr, "step-count", value, nullptr));
	auto lamp = makeOwned<LampView> (CRect (0, 0, 200, 200));
	EXPECT_FALSE (knobCreator.getAttributeValue (lamp, "step-count", value, nullptr));
	EXPECT_EQ (value, "untouched");

	LampViewCreator lampCreator;
	PeakLedCreator ledCreator;
	// The glass gets a real radius, so the false below does not come from an unset value.
	lamp->setGlass (CPoint (1, 2), 3.);
	auto led = makeOwned<PeakLed> (CRect (0, 0, 40, 40));
	EXPECT_FALSE (lampCreator.getAttributeValue (lamp, "glass-radius", value, nullptr));
	EXPECT_FALSE (ledCreator.getAttributeValue (led, "lens-radius", value, nullptr));
	EXPECT_EQ (value, "untouched");
}

// A stand-in with the knob's class name, used only to take the knob's entry out of the factory.
struct NamedLikeTheKnob : ViewCreatorAdapter
{
	// The factory goes by the name when it removes an entry, so this object need not be the
	// creator that was registered.
	IdStringPtr getViewName () const override { return "VelmoKnob"; }
	IdStringPtr getBaseViewName () const override { return "CAnimKnob"; }
	CView* create (const UIAttributes&, const IUIDescription*) const override { return nullptr; }
};

TEST (ViewCreators, RegistrationHappensOnceAndTheKnobModeEveryTime)
{
	registerCustomViews ();
	// Another mode is set in between; otherwise the second call could skip the mode and the check
	// would still pass.
	CFrame::kDefaultKnobMode = kCircularMode;
	registerCustomViews ();
	EXPECT_EQ (CFrame::kDefaultKnobMode, kLinearMode);

	// With the knob's entry removed, further calls must not register a creator again.
	UIViewFactory::unregisterViewCreator (NamedLikeTheKnob ());
	registerCustomViews ();
	// Had the call above registered a creator again, this would build a knob. The null shows that
	// registration is remembered apart from the factory's entries.
	EXPECT_FALSE (build ("VelmoKnob", {}));
	EXPECT_TRUE (build ("LampView", {}));
	// Put a knob creator back for the other tests.
	static VelmoKnobCreator restored;
	// The restored creator registers itself when constructed and is static because the factory
	// keeps pointing at it after this test has returned.
	EXPECT_TRUE (buildAs<VelmoKnob> ("VelmoKnob", {}));
}

} // namespace
} // namespace Dovren::Test
