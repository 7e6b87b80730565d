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

# Linux packages: what the program's manifest leaves unset but Debian and AppStream ask for.
# The long description, one entry per paragraph (no ";" in the text): the Debian package's
# extended description, the AppStream description and the manual page's.
set(PLAYNOOK_LONG_DESCRIPTION
  "Playnook Arcade is the desktop client of the Playnook Arcade web site: it shows the site's \
arcade and its games in a window of their own and keeps you signed in from one run to the next."
  "Signing in with Discord and the site's other sign-in providers happens inside the window, and \
links to other sites open in your default web browser.")
# Who answers for the Linux packages: the Debian Maintainer and the copyright file's contact.
set(PLAYNOOK_MAINTAINER_EMAIL "desktop@playnook.example" CACHE STRING
  "e-mail address of the Linux packages' maintainer")
# The manifest grants no licence, so the copyright file says no more than the law does.
set(PLAYNOOK_LICENSE_NAME "proprietary")
set(PLAYNOOK_LICENSE_TEXT
  "All rights reserved: the authors grant no licence to copy, modify or distribute this program.")
# Debian section. Not "games": Debian keeps games' programs in /usr/games, and this one is the
# site's own browser, installed in /usr/bin where every PATH finds it; its games live on the site.
set(PLAYNOOK_DEBIAN_SECTION "web")
# AppStream content rating (OARS 1.1), "attribute=level" entries; unnamed attributes are "none".
# It rates what the client is known to do: signing in with Discord hands the player's Discord
# user name to the site. The site's games are for the site's owners to rate: name here what
# they contain (violence, chat between players, purchases...).
set(PLAYNOOK_CONTENT_RATING "social-contacts=intense")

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
