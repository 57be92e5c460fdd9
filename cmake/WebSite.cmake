# The page: ${CMAKE_BINARY_DIR}/site holds reefdash.js, reefdash.wasm, reefdash.data (the
# pictures, tables and sounds in one pack fetched before the game starts: on a phone's network
# it beat fetching them by path, README "Web") and web/'s files. web/node_modules gives the
# browser's crypto.
set(REEFDASH_SITE "${CMAKE_BINARY_DIR}/site")
set_target_properties(reefdash PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${REEFDASH_SITE}")
target_link_options(reefdash PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  # The page starts main itself once the host (fonts, crypto) is ready.
  -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js" -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *.md")
# The sounds tools/web.sh made, packed with the pictures; without them the game plays silent.
set(web_sounds "${CMAKE_BINARY_DIR}/generated-assets")
if(EXISTS "${web_sounds}/Sound")
  target_link_options(reefdash PRIVATE "SHELL:--preload-file ${web_sounds}/Sound@/generated-assets/Sound")
endif()
set_property(TARGET reefdash APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/assets"
  "${CMAKE_SOURCE_DIR}/web/pre.js")

file(GLOB page_files CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/web"
  "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_SOURCE_DIR}/web/host/*.js"
  "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest")
set(page_outputs)
foreach(f ${page_files})
  add_custom_command(OUTPUT "${REEFDASH_SITE}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${f}" "${REEFDASH_SITE}/${f}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/${f}")
  list(APPEND page_outputs "${REEFDASH_SITE}/${f}")
endforeach()
# The crypto modules as published (ES modules the page imports), and the game's icon and font
# (util/GameFonts.h: Debian's fonts-nanum).
set(REEFDASH_FONT_DIR "/usr/share/fonts/truetype/nanum" CACHE PATH "The game's font files")
set(noble "${CMAKE_SOURCE_DIR}/web/node_modules/@noble")
add_custom_command(OUTPUT "${REEFDASH_SITE}/vendor.stamp"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${noble}/hashes" "${REEFDASH_SITE}/vendor/hashes"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${noble}/ciphers" "${REEFDASH_SITE}/vendor/ciphers"
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/assets/Character/icon_reefy.svg"
          "${REEFDASH_SITE}/icon.svg"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${REEFDASH_SITE}/fonts"
  COMMAND ${CMAKE_COMMAND} -E copy "${REEFDASH_FONT_DIR}/NanumSquareRoundR.ttf"
          "${REEFDASH_FONT_DIR}/NanumSquareRoundB.ttf" "${REEFDASH_SITE}/fonts/"
  COMMAND ${CMAKE_COMMAND} -E touch "${REEFDASH_SITE}/vendor.stamp"
  DEPENDS "${noble}/hashes/package.json" "${noble}/ciphers/package.json")
# Phones want square bitmaps they may cut to any shape: the card drawn in the middle 70%, inside
# the circle a mask keeps, on its own darkest blue to the edges.
find_program(RSVG_CONVERT rsvg-convert REQUIRED) # Debian package librsvg2-bin
set(icon_svg "${CMAKE_SOURCE_DIR}/assets/Character/icon_reefy.svg")
foreach(size 192 512)
  math(EXPR art "${size} * 7 / 10")
  math(EXPR margin "(${size} - ${art}) / 2")
  add_custom_command(OUTPUT "${REEFDASH_SITE}/icon-${size}.png"
    COMMAND "${RSVG_CONVERT}" -w ${art} -h ${art} --page-width ${size} --page-height ${size}
            --left ${margin} --top ${margin} -b "#062a5c" -o "${REEFDASH_SITE}/icon-${size}.png"
            "${icon_svg}"
    DEPENDS "${icon_svg}" VERBATIM)
  list(APPEND page_outputs "${REEFDASH_SITE}/icon-${size}.png")
endforeach()
add_custom_target(reefdash_page ALL DEPENDS ${page_outputs} "${REEFDASH_SITE}/vendor.stamp")
# emcc's JavaScript optimiser needs Debian's acorn (node-acorn), which a node from elsewhere
# does not look for.
set_property(TARGET reefdash PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# LibraryGaps.h against the standard's answers, run by node (tests/CMakeLists.txt runs it when
# the page is built beside the native build).
add_executable(library_gaps_test "${CMAKE_SOURCE_DIR}/web/tests/LibraryGapsTest.cpp")
target_link_options(library_gaps_test PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1)
set_target_properties(library_gaps_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
  RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
