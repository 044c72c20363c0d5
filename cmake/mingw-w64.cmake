# The Windows x64 build with MinGW-w64 (toolchain file cmake/mingw-w64-x86_64.cmake), included by
# the top-level CMakeLists before and after the SDK is added. The SDK and VSTGUI are written for
# MSVC on Windows; what MinGW-w64 needs besides is settled here, and the few source changes that no
# setting can make are scripts/windows-sdk.patch, applied by scripts/setup.sh windows to its own
# copy of the SDK.

if(NOT ORVIK_MINGW_SDK_ADDED)
    # Headers that fill gaps in MinGW-w64's Windows headers (see each one); searched before the
    # system's.
    include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/include")
    # No MinGW runtime DLLs beside the plug-in or the test programs: a host loads the module alone.
    add_link_options(-static)
    list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/modules")
    # Built on another system, the Windows programs run under Wine: CTest starts the tests through
    # the emulator, and the SDK's post-build steps (moduleinfotool.exe, and Windows' attrib on
    # the bundle folder) go through the same script as the custom commands' launcher.
    if(NOT CMAKE_HOST_WIN32)
        find_program(ORVIK_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
        set(ORVIK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix of the cross build's programs")
        configure_file("${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in" "${CMAKE_BINARY_DIR}/wine-run.sh"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)
        set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run.sh")
        set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "${CMAKE_BINARY_DIR}/wine-run.sh")
    endif()
    set(ORVIK_MINGW_SDK_ADDED ON)
    return()
endif()

list(REMOVE_ITEM CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/modules")
if(TARGET vstgui_standalone)
    target_sources(vstgui_standalone PRIVATE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64/standalone.cpp")
endif()
# MSVC takes VSTGUI's Windows libraries from its sources' #pragma comment(lib) lines, which
# MinGW-w64 ignores.
if(TARGET vstgui)
    target_link_libraries(vstgui PUBLIC d2d1 dwrite d3d11 dwmapi windowscodecs shlwapi opengl32 glu32)
endif()
# The SDK's validator has a wide-character entry point (wmain).
if(TARGET validator)
    target_link_options(validator PRIVATE -municode)
endif()
