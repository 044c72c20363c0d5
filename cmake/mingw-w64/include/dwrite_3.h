// MinGW-w64 10's DirectWrite header names the family-name overload of
// IDWriteFontSet::GetMatchingFonts "GetMatchingFonts_" (two methods of one name cannot both be
// declared in its IDL). VSTGUI calls it by its Windows name with five arguments; this picks the
// method by the number of arguments, after the header has declared both.
#pragma once
#include_next <dwrite_3.h>

#define ORVIK_DWRITE_PICK(a1, a2, a3, a4, a5, name, ...) name
#define GetMatchingFonts(...) \
    ORVIK_DWRITE_PICK (__VA_ARGS__, GetMatchingFonts_, _, GetMatchingFonts, _, _) (__VA_ARGS__)
