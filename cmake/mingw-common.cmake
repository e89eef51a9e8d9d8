# MINGW_THREADS picks the compiler's thread model, and with it the C++ run-time:
#   win32: what ships. Its run-time imports only what Windows 95 exports.
#   posix: the test programs. GoogleTest needs std::mutex, which only this
#          model's run-time has; it imports functions that Windows 95 lacks.
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-${MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-${MINGW_THREADS})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No MinGW run-time DLL may be needed next to the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Both builds run here under Wine; wine64 hands 32-bit programs to 32-bit Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run.sh)
