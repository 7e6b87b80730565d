# The backend target's own compile options. The Mac build passes them before the warning options
# it inherits from playnook_warnings; tests/macos_typecheck passes both in that order too.
set(PLAYNOOK_MACOS_BACKEND_OPTIONS -fobjc-arc)
