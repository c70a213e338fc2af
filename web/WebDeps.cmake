# The web build's stand-ins for the desktop packages: the same target names, from the dependency
# cache tools/web-build.sh fills (RIDGE_WEB_DEPS). What the browser provides itself (GL, threads)
# or what the web build leaves out (HTTP and TLS: publisher services would use fetch) is an empty target.
if(NOT RIDGE_WEB_DEPS)
  message(FATAL_ERROR "Set RIDGE_WEB_DEPS to the web dependency folder (tools/web-build.sh does)")
endif()
list(PREPEND CMAKE_PREFIX_PATH ${RIDGE_WEB_DEPS} ${RIDGE_WEB_GTEST})
list(PREPEND CMAKE_FIND_ROOT_PATH ${RIDGE_WEB_DEPS} ${RIDGE_WEB_GTEST})
# Emscripten's own SDL2 config would download a port: only ours may be found.
set(SDL2_DIR ${RIDGE_WEB_DEPS}/lib/cmake/SDL2 CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${RIDGE_WEB_DEPS})
find_package(freetype REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${RIDGE_WEB_DEPS})
find_package(SDL2_ttf REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${RIDGE_WEB_DEPS})
find_package(SDL2_mixer REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${RIDGE_WEB_DEPS})
find_package(box2d REQUIRED CONFIG NO_DEFAULT_PATH PATHS ${RIDGE_WEB_DEPS})

# Header-only libraries come from the host's Debian packages, seen through links so that no other
# host header (libc, libstdc++) can leak into the WebAssembly build.
set(RIDGE_HOST_INCLUDES ${CMAKE_BINARY_DIR}/host-include)
foreach(link glm nlohmann tweeny stb)
  if(NOT EXISTS ${RIDGE_HOST_INCLUDES}/${link})
    file(MAKE_DIRECTORY ${RIDGE_HOST_INCLUDES})
    file(CREATE_LINK /usr/include/${link} ${RIDGE_HOST_INCLUDES}/${link} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${RIDGE_HOST_INCLUDES})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${RIDGE_HOST_INCLUDES})
set(TWEENY_INCLUDE_DIR ${RIDGE_HOST_INCLUDES})
# Debian ships stb compiled; here its implementations are compiled in (web/StbImpl.cpp).
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_include_directories(PkgConfig::STB SYSTEM INTERFACE ${RIDGE_HOST_INCLUDES}/stb)
target_sources(PkgConfig::STB INTERFACE ${CMAKE_CURRENT_LIST_DIR}/StbImpl.cpp)
foreach(t PkgConfig::EPOXY PkgConfig::HTTPLIB OpenSSL::Crypto OpenSSL::SSL Threads::Threads SDL2_image::SDL2_image)
  add_library(${t} INTERFACE IMPORTED)
endforeach()

# WebAssembly exceptions: a throw is caught where the desktop catches it, and never ends the page.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# libc++ 13 lacks <coroutine> and the floating-point <charconv>: small shims, force-included.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat/include/ridge_web_compat.h")
set(RIDGE_BUILD_BENCH OFF CACHE BOOL "" FORCE)
# The static builds export "-static" names.
foreach(t SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer)
  if(NOT TARGET ${t})
    add_library(${t} ALIAS ${t}-static)
  endif()
endforeach()
