# Link settings of the page and of the wasm tests.
set(RIDGE_WEB_DATA ${CMAKE_SOURCE_DIR}/data CACHE PATH "the data folder packed into ridgerun.data")
set(RIDGE_WEB_COMMON_LINK
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # SDL's audio calls these from JS; without them the first sound ends the page.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/library-funcs.json)

target_link_options(ridgerun PRIVATE ${RIDGE_WEB_COMMON_LINK}
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -lidbfs.js "-sEXPORTED_RUNTIME_METHODS=['FS']"
  "SHELL:--preload-file ${RIDGE_WEB_DATA}@/data")
set_property(TARGET ridgerun APPEND PROPERTY LINK_DEPENDS ${RIDGE_WEB_DATA}/.packed)
set_target_properties(ridgerun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The test folders that also build to WebAssembly and run under node (tools/web-test.sh), against the
# real file system. The replay tests that compare exact positions stay on the desktop: the browser's
# maths library may differ in the last bit.
set(RIDGE_WEB_TEST_AREAS engine physics tween math config catalog)
add_custom_target(web_tests)
function(ridge_web_test target)
  target_link_options(${target} PRIVATE ${RIDGE_WEB_COMMON_LINK} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  add_dependencies(web_tests ${target})
  add_test(NAME ${target} COMMAND node --no-experimental-fetch $<TARGET_FILE:${target}>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES TIMEOUT 600 ENVIRONMENT "SDL_AUDIODRIVER=dummy;RIDGE_TEST=1")
endfunction()

# The game itself under node, without graphics, for timing the game logic in WebAssembly
# (tools/web-bench.sh): reads the data and writes its scratch save on the real file system.
add_executable(ridgerun_node app/Main.cpp)
target_link_libraries(ridgerun_node PRIVATE ridge_game)
target_link_options(ridgerun_node PRIVATE ${RIDGE_WEB_COMMON_LINK} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
