# Applied to every target of ours through playnook_warnings().
add_library(playnook_warnings INTERFACE)
target_compile_options(playnook_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(PLAYNOOK_WERROR)
  target_compile_options(playnook_warnings INTERFACE -Werror)
endif()
if(PLAYNOOK_SANITIZE)
  # No vptr check: the engine's libraries call the program's own (instrumented) copies of inline
  # standard-library code on their objects, whose type information the check cannot see.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()
