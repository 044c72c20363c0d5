// The view creators of the custom views VelmoKnob, LampView and PeakLed, and the function that
// registers them with VSTGUI's view factory, so that the UI description can place the views by
// class name and configure them through their attributes.
#pragma once

#include "vstgui/uidescription/iviewcreator.h"

namespace Dovren {

// Safe to call on every controller initialisation: each creator is constructed, and thereby
// registered, once per process; the frame-wide default knob mode is set again on every call.
void registerCustomViews ();

// Each creator registers itself with UIViewFactory when constructed and is never unregistered.

class VelmoKnobCreator : public VSTGUI::ViewCreatorAdapter
{
public:
	VelmoKnobCreator ();
	~VelmoKnobCreator () noexcept override = default;
	VSTGUI::IdStringPtr getViewName () const override;
	VSTGUI::IdStringPtr getBaseViewName () const override;
	VSTGUI::CView* create (const VSTGUI::UIAttributes& attributes,
	                       const VSTGUI::IUIDescription* description) const override;
	bool apply (VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
	            const VSTGUI::IUIDescription* description) const override;
	bool getAttributeNames (StringList& attributeNames) const override;
	AttrType getAttributeType (const string& attributeName) const override;
	bool getAttributeValue (VSTGUI::CView* view, const string& attributeName, string& stringValue,
	                        const VSTGUI::IUIDescription* description) const override;
	VSTGUI::UTF8StringPtr getDisplayName () const override;
};

class LampViewCreator : public VSTGUI::ViewCreatorAdapter
{
public:
	LampViewCreator ();
	~LampViewCreator () noexcept override = default;
	VSTGUI::IdStringPtr getViewName () const override;
	VSTGUI::IdStringPtr getBaseViewName () const override;
	VSTGUI::CView* create (const VSTGUI::UIAttributes& attributes,
	                       const VSTGUI::IUIDescription* description) const override;
	bool apply (VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
	            const VSTGUI::IUIDescription* description) const override;
	bool getAttributeNames (StringList& attributeNames) const override;
	AttrType getAttributeType (const string& attributeName) const override;
	VSTGUI::UTF8StringPtr getDisplayName () const override;
};

class PeakLedCreator : public VSTGUI::ViewCreatorAdapter
{
public:
	PeakLedCreator ();
	~PeakLedCreator () noexcept override = default;
	VSTGUI::IdStringPtr getViewName () const override;
	VSTGUI::IdStringPtr getBaseViewName () const override;
	VSTGUI::CView* create (const VSTGUI::UIAttributes& attributes,
	                       const VSTGUI::IUIDescription* description) const override;
	bool apply (VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
	            const VSTGUI::IUIDescription* description) const override;
	bool getAttributeNames (StringList& attributeNames) const override;
	AttrType getAttributeType (const string& attributeName) const override;
	VSTGUI::UTF8StringPtr getDisplayName () const override;
};

} // namespace Dovren
