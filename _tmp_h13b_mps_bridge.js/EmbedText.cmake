# playnook_embed_text(<target> <symbol> <file>)
# Compiles <file> into <target> as `extern const std::string_view <symbol>` (namespace playnook::embedded),
# byte for byte, so page scripts stay plain files in the source tree.
function(playnook_embed_text target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND playnook_embed_text_tool "${symbol}" "${abs}" "${out}"
    DEPENDS playnook_embed_text_tool "${abs}"
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
