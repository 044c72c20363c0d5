// Version strings that the class factory reports for both classes.
#pragma once

#define ORVIK_VERSION_STR "1.0.0.0"
// The interface version these classes are written against, as hosts read it from the class
// entries; the build's SDK headers may be older.
#define ORVIK_SDK_VERSION_STR "VST 3.8.1"

#define ORVIK_VENDOR_STR "ORVIK VST"
#define ORVIK_VENDOR_URL_STR "https://orvikvelmo.example"
#define ORVIK_VENDOR_EMAIL_STR "mailto:support@orvikvelmo.example"
