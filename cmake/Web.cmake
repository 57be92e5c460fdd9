# The browser build: the floors compiled by emcc into reefdash.js + reefdash.wasm, and the page
# around them (web/), all in ${CMAKE_BINARY_DIR}/site. The seams the desktop fills with SQLite,
# libcurl, OpenSSL, SDL and FFmpeg are filled by the browser (the */web/ folders): those
# libraries cannot be linked into wasm, so none of them is looked for here.
include(cmake/Reefdash.cmake)

# What the floor libraries leave out here: the desktop's implementations of the seams that the
# */web/ folders implement again, and the browser backend, a library of its own as SDL's is.
set(REEFDASH_NATIVE_ONLY "/backend/sdl/|/audio/sdl/|/engine/video/ffmpeg/|/engine/backend/web/")
string(APPEND REEFDASH_NATIVE_ONLY "|/engine/prefs/PrefsDatabase\\.cpp$")
string(APPEND REEFDASH_NATIVE_ONLY "|/engine/net/(CurlPost|HttpClient|HttpSession|WebAddress)\\.cpp$")
string(APPEND REEFDASH_NATIVE_ONLY "|/engine/device/DeviceIdentity\\.cpp$")
string(APPEND REEFDASH_NATIVE_ONLY "|/storage/SecurityCrypto\\.cpp$")

# Header-only libraries from the host, seen through a folder of their own: /usr/include itself
# would put the host's C library in front of emscripten's.
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(dir nlohmann CLI)
  file(CREATE_LINK "/usr/include/${dir}" "${host_headers}/${dir}" SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${host_headers}")

# The game throws and catches (a refused setting, a broken table): emcc's exceptions are off
# unless asked for, at compile and at link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# web/include fills what this emscripten's C++ library and the host lack: <coroutine> by its
# C++20 name, the C++20 pieces of LibraryGaps.h, and libcrypto's cleanse that storage calls.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/include")
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/web/include/LibraryGaps.h")
# The compiler warns that the coroutine support it finds is the experimental one: it is, under
# the standard names, and it is all this library has.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The page's folder holds the assets where the game looks for them (app/GameConfig.cpp).
set(REEFDASH_ASSET_DIR "/assets")
set(REEFDASH_GENERATED_ASSET_DIR "/generated-assets")
set(REEFDASH_ASSETS_FROM_PROGRAM "") # a page is never installed beside its assets

foreach(floor engine util data storage services gameplay ui startup app)
  add_subdirectory(${floor})
endforeach()

include(cmake/WebSite.cmake)
