# CMake toolchain for 64-bit Windows with Debian's MinGW-w64 (the packages
# g++-mingw-w64-x86-64-posix and its C compiler; the POSIX thread model,
# which std::thread and std::mutex need):
#   cmake -S . -B build/windows/cmake -DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64-x86_64.cmake ...
# `make test-windows-core` builds the core this way and runs its tests under
# Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUIROVA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUIROVA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIROVA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIROVA_MINGW}-windres)
# Libraries, headers and packages of the target only; programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUIROVA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs that run without the compiler's DLLs beside them (libstdc++,
# libgcc, winpthreads linked in).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# ctest and the like run the programs under Wine.
find_program(QUIROVA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUIROVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIROVA_WINE})
endif()
