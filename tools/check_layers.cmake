# The layers, held by the build: run before the game and the engine are compiled, it fails the build
# when a file steps out of its layer.
#
#   cmake -DSOURCE_DIR=<repository> [-DSTAMP=<file>] -P tools/check_layers.cmake
#
# Game code (src/frame, src/frontend, src/scenes, src/interaction) reaches the platform only through the
# Stage and the few headers that describe what the game hands over and gets back (below): it includes
# no SDL header in any spelling, none of the engine's insides, no file by a path that climbs out of its
# folder or is spelt by a macro, and declares no C functions of its own. No file of src/platform
# includes game code. Each fault names the file and the include.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<the repository>")
endif()

set(game_dirs frame frontend scenes interaction)

# What game code may include of the platform: the facade, the behaviour and registration types, the
# requests and values it passes (sequences, tweens, curves, vectors, handles, the scene table's shape,
# pointer events), and the services the Stage hands out.
set(allowed
    platform/stage.hpp
    platform/engine/backend.hpp
    platform/engine/behaviour.hpp
    platform/engine/ease.hpp
    platform/engine/math.hpp
    platform/engine/registry.hpp
    platform/engine/scene_check.hpp
    platform/engine/scene_object.hpp
    platform/engine/scene_table.hpp
    platform/engine/sequence.hpp
    platform/engine/tween.hpp
    platform/services/ad_service.hpp
    platform/services/pref_store.hpp
    platform/services/settings.hpp)

set(faults "")

function(check_file file is_game)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  # Only the lines that can pull code in; semicolons in them would split the list, so they are few.
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*(include|include_next|import)|__has_include|extern[ \t]*\"C\"")
  foreach(line IN LISTS lines)
    if(is_game AND line MATCHES "extern[ \t]*\"C\"")
      list(APPEND faults "${rel}: declares C functions (extern \"C\"), but game code reaches the platform only through Stage")
      continue()
    endif()
    if(line MATCHES "__has_include[ \t]*\\([ \t]*([<\"])([^>\"]*)[>\"]")
      set(open ${CMAKE_MATCH_1})
      set(path ${CMAKE_MATCH_2})
    elseif(line MATCHES "^[ \t]*#[ \t]*(include|include_next|import)[ \t]*([<\"])([^>\"]*)[>\"]")
      set(open ${CMAKE_MATCH_2})
      set(path ${CMAKE_MATCH_3})
    elseif(line MATCHES "^[ \t]*#[ \t]*(include|include_next|import)")
      if(is_game)
        list(APPEND faults "${rel}: \"${line}\": an include spelt by a macro cannot be checked, name the file")
      endif()
      continue()
    else()
      continue()
    endif()
    if(open STREQUAL "<")
      set(shown "<${path}>")
    else()
      set(shown "\"${path}\"")
    endif()
    string(TOLOWER "${path}" lower)
    if(is_game)
      if(lower MATCHES "(^|/)sdl")
        list(APPEND faults "${rel}: includes ${shown}, but game code includes no SDL (it reaches the platform only through Stage)")
      elseif(path MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND faults "${rel}: includes ${shown}, a path that climbs out of its folder (name it from src/)")
      elseif(path MATCHES "(^|/)(platform/.*)$")
        set(inner ${CMAKE_MATCH_2})
        list(FIND allowed ${inner} at)
        list(FIND exempt_${rel} ${inner} exempt)
        if(at EQUAL -1 AND exempt EQUAL -1)
          list(APPEND faults "${rel}: includes ${shown}, one of the engine's insides (game code reaches the platform only through Stage)")
        endif()
      endif()
    elseif(path MATCHES "^(frame|frontend|scenes|interaction)/")
      list(APPEND faults "${rel}: includes ${shown}, but no platform file includes game code (the game hands itself over with its registration)")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

foreach(file ${SOURCE_DIR}/src/game.cpp ${SOURCE_DIR}/src/game.hpp)
  if(EXISTS ${file})
    check_file(${file} TRUE)
  endif()
endforeach()
foreach(dir ${game_dirs})
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${dir}/*.cpp ${SOURCE_DIR}/src/${dir}/*.hpp ${SOURCE_DIR}/src/${dir}/*.h)
  foreach(file ${files})
    check_file(${file} TRUE)
  endforeach()
endforeach()
file(GLOB_RECURSE files ${SOURCE_DIR}/src/platform/*.cpp ${SOURCE_DIR}/src/platform/*.hpp ${SOURCE_DIR}/src/platform/*.h)
foreach(file ${files})
  check_file(${file} FALSE)
endforeach()

if(faults)
  list(LENGTH faults n)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "the layers do not hold (${n}):\n  ${text}\n")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
