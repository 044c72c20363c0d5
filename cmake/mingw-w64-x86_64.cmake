# Cross build for Windows x64 with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix-threads variant, because VSTGUI and the SDK use std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_orvik_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_orvik_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_orvik_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_orvik_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_orvik_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
