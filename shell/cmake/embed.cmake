# The asset embedder: a host tool that compresses a directory into a generated C++ table, and the
# rule that keeps such a table in step with the directory.

add_executable(zeku_embed "${CMAKE_CURRENT_LIST_DIR}/../tools/embed_assets.cpp")
target_link_libraries(zeku_embed PRIVATE PkgConfig::BROTLIENC)
target_compile_features(zeku_embed PRIVATE cxx_std_20)

# Regenerates a table whenever any file or folder it was made from changes (the tool writes a
# depfile listing them), and whenever `stamp` is touched; hashed file names that come and go need
# no reconfiguration.
function(zeku_embed_directory output directory function_name stamp)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND zeku_embed "${directory}" "${output}" "${function_name}" "${output}.d"
    DEPENDS zeku_embed "${stamp}" ${ARGN}
    DEPFILE "${output}.d"
    COMMENT "Compressing ${directory} into ${function_name}"
    VERBATIM)
endfunction()

