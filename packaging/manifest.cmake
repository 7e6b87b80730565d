# What the application is, as the packages describe it: the one place the Linux desktop entry,
# the AppStream metainfo, the Debian package, the macOS Info.plist and the disk-image layout take
# their values from. The program's compiled-in manifest (app/manifest.h) carries the same
# identity; tests/packaging checks that the two agree.

set(PLAYNOOK_PRODUCT_NAME "Playnook Arcade")
set(PLAYNOOK_IDENTIFIER "com.playnook.desktop")
set(PLAYNOOK_VERSION "0.5.0")
# The date the version was released, for the AppStream release entry.
set(PLAYNOOK_RELEASE_DATE "2026-12-14")
set(PLAYNOOK_DESCRIPTION "Playnook Arcade desktop client")
set(PLAYNOOK_AUTHORS "Playnook developers")
# No main executable name is set, so the executable takes the package name.
set(PLAYNOOK_PACKAGE_NAME "playnook-desktop")
set(PLAYNOOK_EXECUTABLE "${PLAYNOOK_PACKAGE_NAME}")

# Icon files, relative to the source tree, in the manifest's order.
set(PLAYNOOK_ICON_FILES
  icons/32x32.png icons/128x128.png icons/128x128@2x.png icons/icon.icns icons/icon.ico)
# Linux: the PNG icons and the hicolor size each one is (the @2x file is 256 pixels square).
set(PLAYNOOK_HICOLOR_ICONS
  "icons/32x32.png=32x32" "icons/128x128.png=128x128" "icons/128x128@2x.png=256x256")
# Linux: the desktop entry's menu categories.
set(PLAYNOOK_DESKTOP_CATEGORIES "Game;")

# macOS bundle.
set(PLAYNOOK_MACOS_MINIMUM_SYSTEM "10.13")
set(PLAYNOOK_MACOS_HARDENED_RUNTIME ON)
set(PLAYNOOK_MACOS_ICON_FILE "icons/icon.icns")

# macOS disk image: window size and icon positions (x, y); window position: the system's.
set(PLAYNOOK_DMG_WINDOW_WIDTH 660)
set(PLAYNOOK_DMG_WINDOW_HEIGHT 400)
set(PLAYNOOK_DMG_APP_X 180)
set(PLAYNOOK_DMG_APP_Y 170)
set(PLAYNOOK_DMG_APPLICATIONS_X 480)
set(PLAYNOOK_DMG_APPLICATIONS_Y 170)
