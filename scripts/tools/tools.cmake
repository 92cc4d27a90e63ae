# Build tools of ours, included from the top-level CMakeLists.txt (paths go through
# CMAKE_CURRENT_LIST_DIR and PROJECT_SOURCE_DIR).

# The packed resource writer.
add_executable(halvane_pak_builder ${CMAKE_CURRENT_LIST_DIR}/pak_builder.cpp)
target_link_libraries(halvane_pak_builder PRIVATE halvane_platform)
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

# The default avatar picture in the data folder's "textures".
add_executable(halvane_default_avatar ${CMAKE_CURRENT_LIST_DIR}/default_avatar.cpp)
halvane_warnings(halvane_default_avatar)
set(HALVANE_DEFAULT_AVATAR ${HALVANE_STAGE_DIR}/kzlsystem/textures/avatar_184blank.tga)
add_custom_command(OUTPUT ${HALVANE_DEFAULT_AVATAR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HALVANE_STAGE_DIR}/kzlsystem/textures
  COMMAND halvane_default_avatar ${HALVANE_DEFAULT_AVATAR}
  DEPENDS halvane_default_avatar
  COMMENT "Drawing the default avatar"
  VERBATIM)
add_custom_target(halvane_default_avatar_picture ALL DEPENDS ${HALVANE_DEFAULT_AVATAR})
