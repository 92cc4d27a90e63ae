# Build tools of ours, included from the top-level CMakeLists.txt (paths go through
# CMAKE_CURRENT_LIST_DIR and PROJECT_SOURCE_DIR).

# The packed resource writer.
add_executable(halvane_pak_builder ${CMAKE_CURRENT_LIST_DIR}/pak_builder.cpp)
target_include_directories(halvane_pak_builder PRIVATE ${PROJECT_SOURCE_DIR}/src)
halvane_warnings(halvane_pak_builder)

# The language packs, installed into the data folder's "locales": each in its packed form (lang_<code>.npak,
# holding the entry lang_<code>.json) and as the plain JSON file the launcher falls back to.
set(HALVANE_LOCALES_DIR ${HALVANE_STAGE_DIR}/kzlsystem/locales)
set(halvane_language_pack_files)
foreach(code en ru)
  set(source ${PROJECT_SOURCE_DIR}/data/lang_${code}.json)
  set(pack ${HALVANE_LOCALES_DIR}/lang_${code}.npak)
  set(plain ${HALVANE_LOCALES_DIR}/lang_${code}.json)
  add_custom_command(OUTPUT ${pack} ${plain}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HALVANE_LOCALES_DIR}
    COMMAND halvane_pak_builder ${pack} lang_${code}.json=${source}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    DEPENDS halvane_pak_builder ${source}
    COMMENT "Packing language pack lang_${code}"
    VERBATIM)
  list(APPEND halvane_language_pack_files ${pack} ${plain})
endforeach()
add_custom_target(halvane_language_packs ALL DEPENDS ${halvane_language_pack_files})
