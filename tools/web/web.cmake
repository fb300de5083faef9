# The browser build (emscripten), included by the top CMakeLists.txt. tools/web/build.sh configures it:
#   LOAF_WEB_DEPS  where tools/web/build_deps.sh installed SDL2, SDL2_image, SDL2_mixer, SDL2_ttf, FreeType
# The same targets as the desktop's stand in for pkg-config's and nlohmann_json's, so the layers link
# exactly as they do there. The page (index.html, .js, .wasm, .data, sw.js, the manifest) lands in site/.

set(LOAF_WEB_DEPS "" CACHE PATH "Prefix of the libraries built by tools/web/build_deps.sh")
if(NOT EXISTS "${LOAF_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "LOAF_WEB_DEPS (${LOAF_WEB_DEPS}) holds no web libraries: run tools/web/build.sh")
endif()
set(LOAF_TESTS OFF CACHE BOOL "" FORCE)
set(LOAF_BENCH OFF CACHE BOOL "" FORCE)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${LOAF_WEB_DEPS}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE
  "${LOAF_WEB_DEPS}/lib/libSDL2_ttf.a" "${LOAF_WEB_DEPS}/lib/libSDL2_mixer.a"
  "${LOAF_WEB_DEPS}/lib/libSDL2_image.a" "${LOAF_WEB_DEPS}/lib/libfreetype.a" "${LOAF_WEB_DEPS}/lib/libSDL2.a")

# nlohmann-json is headers only: Debian's own, seen through a folder that holds nothing else, so no
# other header of the build machine can stand in for emscripten's.
find_path(LOAF_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web-include")
file(CREATE_LINK "${LOAF_JSON_INCLUDE}/nlohmann" "${CMAKE_BINARY_DIR}/web-include/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web-include")

# The game's code throws and catches (settings, scene files); emscripten leaves that out unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# <coroutine> for this emscripten's libc++ (see the shim), which its clang calls deprecated. That clang
# also takes a coroutine that starts a fresh run of itself (BlinkEffect) for endless recursion.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/src/platform/backends/web/compat")
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
# EM_ASM's JavaScript names its arguments $0, $1...
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/platform/backends/web/browser_loop.cpp" PROPERTIES
  COMPILE_OPTIONS "-Wno-dollar-in-identifier-extension;-Wno-gnu-zero-variadic-macro-arguments")

set(LOAF_WEB_PAGE "${CMAKE_SOURCE_DIR}/src/platform/backends/web")

# Turns the executable into the page: the game's assets and font packed into one preloaded file, the
# page's own script before the module and the shell page around it (emscripten writes these into out/),
# then tools/web/stamp_site.py lays out site/: the files named by their content, the loader's list of
# them, the service worker's list and version, the manifest and icons, and compressed copies to serve.
function(loaf_web_page target)
  set(out "${CMAKE_BINARY_DIR}/out")
  set(site "${CMAKE_BINARY_DIR}/site")
  set(pack "${CMAKE_BINARY_DIR}/pack")
  set(font "${CMAKE_BINARY_DIR}/fonts/Andika-Bold.ttf")
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "the web page needs the game's font: install fonts-sil-andika")
  endif()
  # Debian's python, which has Debian's fontTools and brotli (another python3 first on PATH may not).
  find_program(LOAF_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT LOAF_PYTHON)
    find_program(LOAF_PYTHON NAMES python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  endif()
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  add_custom_command(OUTPUT "${pack}/packed"
    COMMAND "${LOAF_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/web/pack_assets.py" "${CMAKE_SOURCE_DIR}/assets" "${font}" "${pack}"
    COMMAND ${CMAKE_COMMAND} -E touch "${pack}/packed"
    DEPENDS ${assets} "${font}" "${CMAKE_SOURCE_DIR}/tools/web/pack_assets.py"
    COMMENT "Packing the assets for the web page" VERBATIM)
  add_custom_target(${target}_pack DEPENDS "${pack}/packed")
  add_dependencies(${target} ${target}_pack)

  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${out}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${LOAF_WEB_PAGE}/shell.html" "${LOAF_WEB_PAGE}/page.js" "${pack}/packed")
  target_link_options(${target} PRIVATE
    "SHELL:--shell-file ${LOAF_WEB_PAGE}/shell.html"
    "SHELL:--pre-js ${LOAF_WEB_PAGE}/page.js"
    "SHELL:--preload-file ${pack}/assets@/assets"
    "SHELL:--preload-file ${pack}/fonts/Andika-Bold.ttf@/fonts/Andika-Bold.ttf"
    -lidbfs.js
    -sMINIFY_HTML=0
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web
    -sEXPORTED_RUNTIME_METHODS=ccall
    # SDL's audio and its callbacks reach for two of emscripten's JavaScript helpers (named in a file,
    # as their names start with a dollar sign).
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${LOAF_WEB_PAGE}/library_funcs.json")
  file(GLOB page_files CONFIGURE_DEPENDS "${LOAF_WEB_PAGE}/icons/*.png")
  add_custom_command(OUTPUT "${site}/index.html"
    COMMAND "${LOAF_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/web/stamp_site.py" "${out}" "${LOAF_WEB_PAGE}"
            "${CMAKE_SOURCE_DIR}/assets/art/app_icon.svg" "${CMAKE_SOURCE_DIR}/docs/screens" "${site}"
    DEPENDS ${target} "${CMAKE_SOURCE_DIR}/tools/web/stamp_site.py" "${LOAF_WEB_PAGE}/sw.js.in"
            "${LOAF_WEB_PAGE}/manifest.webmanifest" "${CMAKE_SOURCE_DIR}/assets/art/app_icon.svg" ${page_files}
    COMMENT "Laying out the web page in ${site}" VERBATIM)
  add_custom_target(${target}_site ALL DEPENDS "${site}/index.html")
endfunction()
