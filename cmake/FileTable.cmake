# vesmire_file_table(<target> <web folder> <accessor function>)
# Builds a static library holding every file below <web folder>, brotli-compressed,
# as a table reached through `const vesmire::FileTable& <accessor>()`.
# The folder is globbed at every build, so a new file needs no list edit.
function(vesmire_file_table target web_dir accessor)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${web_dir}/*")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(_cpp "${_out}/${accessor}.cpp")
  set(_bin "${_out}/${accessor}.bin")
  set(_stamp "${_out}/${accessor}.stamp")

  # The listing is an input too: a removed or renamed file leaves every remaining
  # file as old as before, but changes this file (rewritten only when it differs).
  list(JOIN _files "\n" _listing)
  file(WRITE "${_out}/files.txt.new" "${_listing}\n")
  configure_file("${_out}/files.txt.new" "${_out}/files.txt" COPYONLY)

  # The generator leaves its outputs untouched when nothing changed, so the stamp
  # is what tells the build tool the step ran; an unchanged folder never relinks.
  # The stamp carries the time the run began: a file saved while it ran is newer
  # and brings the step back at the next build.
  add_custom_command(
    OUTPUT "${_stamp}"
    BYPRODUCTS "${_cpp}" "${_bin}"
    COMMAND ${CMAKE_COMMAND} -E touch "${_stamp}.new"
    COMMAND file_table_gen "${web_dir}" "${_out}" "${accessor}"
    COMMAND ${CMAKE_COMMAND} -E rename "${_stamp}.new" "${_stamp}"
    DEPENDS file_table_gen ${_files} "${_out}/files.txt"
    COMMENT "Compressing ${web_dir} into ${target}"
    VERBATIM)
  add_custom_target(${target}_files DEPENDS "${_stamp}")
  # The blob enters the object through `.incbin`, which the compiler does not
  # report as a dependency.
  set_source_files_properties("${_cpp}" PROPERTIES GENERATED TRUE OBJECT_DEPENDS "${_bin}")
  add_library(${target} STATIC "${_cpp}")
  add_dependencies(${target} ${target}_files)
  target_link_libraries(${target} PUBLIC vesmire_assets)
endfunction()
