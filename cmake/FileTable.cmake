# vesmire_file_table(<target> <web folder> <accessor function>)
# Builds a static library holding every file below <web folder>, brotli-compressed,
# as a table reached through `const vesmire::FileTable& <accessor>()`.
# The folder is globbed at every build, so a new file needs no list edit.
function(vesmire_file_table target web_dir accessor)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${web_dir}/*")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  add_custom_command(
    OUTPUT "${_out}/${accessor}.cpp" "${_out}/${accessor}.bin"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
    COMMAND file_table_gen "${web_dir}" "${_out}" "${accessor}"
    DEPENDS file_table_gen ${_files}
    COMMENT "Compressing ${web_dir} into ${target}"
    VERBATIM)
  add_library(${target} STATIC "${_out}/${accessor}.cpp")
  target_link_libraries(${target} PUBLIC vesmire_assets)
endfunction()
