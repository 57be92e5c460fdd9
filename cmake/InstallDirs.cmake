# The game's asset folders in the build, and where an installation puts the game and them.
# A packager may set any of these (-D...): the install destinations are relative to the prefix
# unless given absolute.
include(GNUInstallDirs)

set(REEFDASH_ASSET_DIR "${CMAKE_SOURCE_DIR}/assets" CACHE PATH
  "The game's assets: installed, and used by a build run where it is built")
# Assets made at build time (sounds, the intro clip); searched after the assets.
set(REEFDASH_GENERATED_ASSET_DIR "${CMAKE_BINARY_DIR}/generated-assets" CACHE PATH
  "Where the build makes the generated assets")

set(REEFDASH_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
  "Where the game is installed (Debian: games)")
set(REEFDASH_INSTALLED_ASSET_DIR "${CMAKE_INSTALL_DATADIR}/reefdash" CACHE STRING
  "Where the assets and the generated assets are installed")

# The installed game finds its assets from its own folder, so a tree copied or moved to another
# prefix still does: the path between the two, or the absolute one a packager gave.
if(IS_ABSOLUTE "${REEFDASH_INSTALLED_ASSET_DIR}")
  set(REEFDASH_ASSETS_FROM_PROGRAM "${REEFDASH_INSTALLED_ASSET_DIR}")
else()
  cmake_path(ABSOLUTE_PATH REEFDASH_INSTALL_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
    OUTPUT_VARIABLE bin)
  cmake_path(ABSOLUTE_PATH REEFDASH_INSTALLED_ASSET_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
    OUTPUT_VARIABLE assets)
  cmake_path(RELATIVE_PATH assets BASE_DIRECTORY "${bin}" OUTPUT_VARIABLE
    REEFDASH_ASSETS_FROM_PROGRAM)
endif()
