// The only source of VSTGUI's standalone library in the MinGW-w64 build, whose own Windows sources
// are listed for MSVC alone; nothing links the library here, but CMake wants a source for it.
