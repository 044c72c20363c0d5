# Found before VSTGUI's module of the same name in the MinGW-w64 build. VSTGUI's standalone
# applications (the SDK's inspector, which is never built here) have Windows sources only for
# MSVC, and VSTGUI's function then adds no target at all, so that the SDK's further settings on
# the target fail. VSTGUI's module is read as it is; only this function is replaced: it adds the
# target, outside "all", with the same libraries.
include("${CMAKE_CURRENT_SOURCE_DIR}/cmake/modules/vstgui_add_executable.cmake")

function(vstgui_add_executable target sources)
    add_executable(${target} WIN32 EXCLUDE_FROM_ALL ${sources})
    target_link_libraries(${target} PUBLIC vstgui vstgui_uidescription vstgui_standalone)
    target_compile_definitions(${target} ${VSTGUI_COMPILE_DEFINITIONS})
endfunction()
