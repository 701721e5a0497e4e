# Where `make install` puts the program and what a desktop, a software centre and `man`
# look for, and the Debian package made from the same rules (`make deb`). The pictures,
# the sound and the icons are installed beside the rules that make them (assets/).
# A game's program goes in games/, beside bin/, as Debian and the FHS keep them.
set(KERBLAM_GAMES_DIR games)
install(TARGETS kerblam RUNTIME DESTINATION ${KERBLAM_GAMES_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.kerblam.Kerblam.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.kerblam.Kerblam.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages are installed compressed; -n leaves the time out, so the file is the same
# on every build.
set(kerblam_man ${CMAKE_BINARY_DIR}/packaging/kerblam.6.gz)
add_custom_command(
  OUTPUT ${kerblam_man}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/kerblam.6 > ${kerblam_man}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/kerblam.6
  COMMENT "Compressing the manual page")
add_custom_target(kerblam_man ALL DEPENDS ${kerblam_man})
install(FILES ${kerblam_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The licence, as the Debian copyright file made from LICENSE, and the changelog, both
# where Debian's policy looks for them.
set(kerblam_copyright ${CMAKE_BINARY_DIR}/packaging/copyright)
set(kerblam_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${kerblam_copyright} ${kerblam_changelog}
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${kerblam_copyright}
          -P ${CMAKE_SOURCE_DIR}/packaging/Copyright.cmake
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${kerblam_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/packaging/Copyright.cmake
  COMMENT "The copyright file and the changelog")
add_custom_target(kerblam_docs ALL DEPENDS ${kerblam_copyright} ${kerblam_changelog})
install(FILES ${kerblam_copyright} ${kerblam_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kerblam)

# Installing needs only what is installed: `make deb` builds those targets first, and a
# package made from a build tree need not wait for the tests to build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# The Debian package. Library dependencies are read from the program by dpkg-shlibdeps,
# so they name exactly the runtime libraries it links (SDL2, FreeType, fontconfig,
# libpng, the C++ runtime) and nothing the build alone needs; the font is found at run
# time through fontconfig, so it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kerblam)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "networked bomb-laying action game for up to ten players")
set(CPACK_PACKAGE_DESCRIPTION "Everyone walks a field of 19 by 15 cells, lays bombs, blasts soft blocks
away, picks up the items hidden under them and knocks the others out; the
last character standing ends the round. One machine hosts over TCP and the
others join it by address.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kerblam developers <kerblam@example.org>")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shared libraries are found by dpkg-shlibdeps; the mixer is named too, as its Ogg
# Vorbis decoder (through libvorbisfile) is what plays the music.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libsdl2-mixer-2.0-0 (>= 2.6)")
include(CPack)
