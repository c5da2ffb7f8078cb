# `cpack -G DEB` in a build folder: one package "vellora" with the programs, the engine, its header and the
# desktop files, installed under /usr; its dependencies are computed from the binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VENDOR "The Vellora developers")
set(CPACK_PACKAGE_CONTACT "${VELLORA_SUPPORT_MAIL}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio-CD ripper: rip to MP3 and WAV, convert, look up titles, play")
set(CPACK_PACKAGE_DESCRIPTION
  "Vellora copies the tracks of audio CDs to MP3 or WAV files, converts WAV files to MP3 and MP3 files to WAV,\n\
fills in track titles from CDDB (a local store first, then a server) and plays CDs. It comes as a desktop\n\
program and as vellora-cli for the terminal, with the engine's flat C library for other programs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELLORA_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine's own libraries sit in a private folder; dpkg-shlibdeps finds them there, not in other packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/usr/${VELLORA_PRIVATE_LIBDIR})
# Qt's screen plugins are a package of their own that no library links; the window needs one.
if(TARGET Vellora)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
