# Applied to every target of ours through playnook_warnings().
add_library(playnook_warnings INTERFACE)
target_compile_options(playnook_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(PLAYNOOK_WERROR)
  target_compile_options(playnook_warnings INTERFACE -Werror)
endif()
if(PLAYNOOK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
