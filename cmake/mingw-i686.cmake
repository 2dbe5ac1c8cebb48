# Cross-compiles the 32-bit Windows screen saver with Debian's mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(NUPIKA_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${NUPIKA_MINGW_PREFIX}-gcc-win32 ${NUPIKA_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${NUPIKA_MINGW_PREFIX}-g++-win32 ${NUPIKA_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${NUPIKA_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${NUPIKA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One self-contained program: no libgcc or libstdc++ DLL beside the .scr.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# SSE arithmetic in single precision, never x87's wider registers, and no
# fused multiply-add: the pet's choices and steps must come out bit for bit
# as they do in the 64-bit Linux build.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")

# The runtime libraries come with debug sections the shipped program needs not.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
