# The asset tests. Include from tests/CMakeLists.txt:  include(${PROJECT_SOURCE_DIR}/assets/tests.cmake)
# Needs assets/CMakeLists.txt to have run (it defines vx_assetgen and the VX_* variables) and python3.

find_program(VX_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
set(_vx_assets "${CMAKE_CURRENT_LIST_DIR}")

# Fails when the game's code names an asset file that the asset list lacks.
add_test(NAME assets.game_names_listed
  COMMAND ${VX_PYTHON3} "${_vx_assets}/check_asset_names.py" --manifest "${VX_ASSET_MANIFEST}" "${_vx_assets}/../Classes")
# The checker itself, on literals in memory and on a small fixture tree.
add_test(NAME assets.name_checker COMMAND ${VX_PYTHON3} "${_vx_assets}/tests/test_check_asset_names.py")
# The generator: stable bytes, clean-up of dropped names, malformed lines named.
add_test(NAME assets.generator
  COMMAND ${VX_PYTHON3} "${_vx_assets}/tests/test_assetgen.py" --generator $<TARGET_FILE:vx_assetgen>
          --font "${VX_ASSET_FONT}" --lame "${VX_LAME}" --espeak "${VX_ESPEAK_NG}")
# The built pack holds every listed asset, of the listed size and in a form the loaders accept.
add_test(NAME assets.pack_matches_list
  COMMAND ${VX_PYTHON3} "${_vx_assets}/tests/check_pack.py" --manifest "${VX_ASSET_MANIFEST}" --pack "${VX_ASSET_DIR}")
set_tests_properties(assets.game_names_listed assets.name_checker assets.generator assets.pack_matches_list
  PROPERTIES LABELS assets)
