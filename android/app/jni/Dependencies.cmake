# The Android build's libraries, included by the top-level CMakeLists.txt when ANDROID is set:
# each from the folder that android/fetch-sources.cmake unpacked after checking its archive.
# Everything the desktop finds in Debian's packages is made here under the same names.
include(${PROJECT_SOURCE_DIR}/android/PinnedSources.cmake)
set(VX_PINS ${PROJECT_SOURCE_DIR}/android/pinned-sources.txt)
set(VX_THIRD_PARTY ${PROJECT_SOURCE_DIR}/android/third-party CACHE PATH "Where the checked sources are unpacked")
vx_read_pins(${VX_PINS} pin)
foreach(name SDL2 SDL2_image SDL2_mixer SDL2_ttf pugixml rapidjson libspng libzip)
  vx_pinned_dir(${VX_THIRD_PARTY} ${name} "${pin_${name}_SHA256}" vx_${name}_dir)
endforeach()

# SDL2 as the shared library SDL's Java side loads; the other three beside it.
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${vx_SDL2_dir} third-party/SDL2)

# PNG and JPEG through the stb decoder inside SDL2_image: no other image library to fetch.
set(SDL2IMAGE_VENDORED OFF CACHE BOOL "" FORCE)
set(SDL2IMAGE_BACKEND_STB ON CACHE BOOL "" FORCE)
foreach(format AVIF JXL TIF WEBP)
  set(SDL2IMAGE_${format} OFF CACHE BOOL "" FORCE)
endforeach()
set(SDL2IMAGE_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2IMAGE_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${vx_SDL2_image_dir} third-party/SDL2_image)

# MP3, WAV and OGG with the decoders built into SDL2_mixer; nothing else is played.
set(SDL2MIXER_VENDORED OFF CACHE BOOL "" FORCE)
foreach(format OPUS FLAC MOD MIDI)
  set(SDL2MIXER_${format} OFF CACHE BOOL "" FORCE)
endforeach()
set(SDL2MIXER_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${vx_SDL2_mixer_dir} third-party/SDL2_mixer)

# FreeType from the copy the SDL2_ttf release carries (its external/ folder); no HarfBuzz.
if(NOT EXISTS ${vx_SDL2_ttf_dir}/external/freetype/CMakeLists.txt)
  message(FATAL_ERROR "${vx_SDL2_ttf_dir}/external/freetype is empty: the SDL2_ttf release archive "
                      "should carry FreeType; see the README's Android section")
endif()
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2TTF_HARFBUZZ OFF CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2TTF_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${vx_SDL2_ttf_dir} third-party/SDL2_ttf)

# The names engine/sdl/CMakeLists.txt links on the desktop.
add_library(PkgConfig::VX_SDL2 INTERFACE IMPORTED GLOBAL)
target_link_libraries(PkgConfig::VX_SDL2 INTERFACE SDL2::SDL2 SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer
                      SDL2_ttf::SDL2_ttf)

add_library(vx_pugixml STATIC ${vx_pugixml_dir}/src/pugixml.cpp)
target_include_directories(vx_pugixml SYSTEM PUBLIC ${vx_pugixml_dir}/src)
add_library(pugixml::pugixml ALIAS vx_pugixml)

find_package(ZLIB REQUIRED)  # the NDK's
set(RAPIDJSON_INCLUDE_DIR ${vx_rapidjson_dir}/include)
# stb_image.h for what still names it; SDL2_image's release carries it.
set(STB_INCLUDE_DIR ${vx_SDL2_image_dir}/src)

# The engine's one picture decoder: libspng is a single C file over zlib.
add_library(vx_spng STATIC ${vx_libspng_dir}/spng/spng.c)
target_include_directories(vx_spng SYSTEM PUBLIC ${vx_libspng_dir}/spng)
target_compile_definitions(vx_spng PUBLIC SPNG_STATIC)
target_link_libraries(vx_spng PUBLIC ZLIB::ZLIB)
add_library(PkgConfig::VX_SPNG ALIAS vx_spng)

# Zip packs: libzip, reading only, with none of its optional compressors or crypto.
foreach(option BUILD_TOOLS BUILD_REGRESS BUILD_EXAMPLES BUILD_DOC ENABLE_BZIP2 ENABLE_LZMA ENABLE_ZSTD
               ENABLE_COMMONCRYPTO ENABLE_GNUTLS ENABLE_MBEDTLS ENABLE_OPENSSL ENABLE_WINDOWS_CRYPTO)
  set(${option} OFF CACHE BOOL "" FORCE)
endforeach()
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory(${vx_libzip_dir} third-party/libzip)
add_library(PkgConfig::VX_LIBZIP ALIAS zip)
