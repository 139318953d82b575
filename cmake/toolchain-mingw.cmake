# Cross build for Windows with mingw-w64 (posix thread model: GoogleTest needs std::mutex).
# QF_MINGW_PROCESSOR names the target: x86_64 or i686 (the presets set it).
if(NOT QF_MINGW_PROCESSOR MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "QF_MINGW_PROCESSOR must be x86_64 or i686, not '${QF_MINGW_PROCESSOR}'")
endif()
# The compiler checks configure projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QF_MINGW_PROCESSOR)
set(triple ${QF_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QF_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Link zlib statically: the .exe must load nothing but system DLLs.
set(ZLIB_USE_STATIC_LIBS ON)
# CTest runs the Windows test programs under Wine; the 64-bit loader hands a 32-bit program to the
# 32-bit one (scripts/install-deps.sh makes that possible here).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
