# Empty dependencies file for playnook_web.
# This may be replaced when dependencies are built.
