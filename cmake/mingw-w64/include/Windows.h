// Some SDK sources include <Windows.h>; MinGW-w64 installs the header in lower case, which a
// case-sensitive file system does not find.
#pragma once
#include <windows.h>
