# Building to WebAssembly with Debian's Emscripten: `cmake --preset web`. The
# programs are .js files (the WebAssembly held inside them) that run here in
# Node, which the tests run them through (CMAKE_CROSSCOMPILING_EMULATOR).
#
# Emscripten's own toolchain file does the work; this one adds what every
# build of ours needs on that target.
if(DEFINED ENV{EMSCRIPTEN})
  set(PELMARO_EMSCRIPTEN_ROOT $ENV{EMSCRIPTEN})
else()
  set(PELMARO_EMSCRIPTEN_ROOT /usr/share/emscripten)
endif()
include(${PELMARO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emcc runs its JavaScript tools (the optimiser, on acorn) with node,
# which finds Debian's modules in /usr/share/nodejs only when it is Debian's
# own node. Set here for the configuration (whose checks link programs) and on
# every link of the build, whoever runs it.
set(PELMARO_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${PELMARO_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PELMARO_NODE_PATH})

# No -pthread: the programs start no thread of their own here (see
# cli/Batch.cpp); -fexceptions is added by the top CMakeLists.txt.

# The header-only libraries (CLI11, stb) are those of the host's /usr/include
# (see PELMARO_HOST_HEADERS_DIR in the top CMakeLists.txt).
set(PELMARO_HOST_HEADERS_DIR /usr/include)
