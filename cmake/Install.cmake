# Install rules and the Debian package.
include(GNUInstallDirs)

# The program reads its sounds (blip.wav, noise.wav) from the folder of its real path, so they share
# a folder of their own and the bin directory only holds a relative link to the program.
set(VIRELDA_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/virelda)

# Everything it links is a system library: no search path may end up in the installed binary
# (qt_standard_project_setup() would give it $ORIGIN entries).
set_target_properties(virelda PROPERTIES INSTALL_RPATH "")

install(TARGETS virelda RUNTIME DESTINATION ${VIRELDA_INSTALL_APPDIR})
# The sound levels' module, which the program loads by its full path. In a folder below the
# program's, since CPack would give a library directly in a folder of /usr/lib ldconfig calls,
# which a private library has no use for (and lintian warns of).
set_target_properties(virelda_sound PROPERTIES INSTALL_RPATH "")
install(TARGETS virelda_sound
    LIBRARY DESTINATION ${VIRELDA_INSTALL_APPDIR}/${VIRELDA_SOUND_MODULE_DIR} NAMELINK_SKIP)
# The SOFA reader's process, which the sound module starts from its own folder.
set_target_properties(virelda-sofa-reader PROPERTIES INSTALL_RPATH "")
install(TARGETS virelda-sofa-reader
    RUNTIME DESTINATION ${VIRELDA_INSTALL_APPDIR}/${VIRELDA_SOUND_MODULE_DIR})
install(FILES ${VIRELDA_BIN_DIR}/blip.wav ${VIRELDA_BIN_DIR}/noise.wav DESTINATION ${VIRELDA_INSTALL_APPDIR})

# The link is made once here and installed as a link, so it stays relative under any DESTDIR
# and under the packaging prefix.
file(RELATIVE_PATH _virelda_link_target ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_LIBDIR}/virelda/virelda)
set(_virelda_link ${CMAKE_BINARY_DIR}/install-links/virelda)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
file(CREATE_LINK ${_virelda_link_target} ${_virelda_link} SYMBOLIC)
install(FILES ${_virelda_link} DESTINATION ${CMAKE_INSTALL_BINDIR})

# Desktop integration, all named for the application id.
set(VIRELDA_APP_ID org.virelda.Virelda)
install(FILES ${PROJECT_SOURCE_DIR}/data/${VIRELDA_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${VIRELDA_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_virelda_size IN ITEMS 16x16 32x32)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${_virelda_size}/virelda.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_virelda_size}/apps
        RENAME ${VIRELDA_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page names the folders the package installs into, taken from the destinations
# above (a hyphen is a minus sign to roff unless escaped).
set(VIRELDA_PACKAGE_PREFIX /usr)
string(REPLACE "-" "\\-" VIRELDA_MAN_APPDIR ${VIRELDA_PACKAGE_PREFIX}/${VIRELDA_INSTALL_APPDIR})
string(REPLACE "-" "\\-" VIRELDA_MAN_BINDIR ${VIRELDA_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(VIRELDA_MAN_PAGE ${CMAKE_BINARY_DIR}/virelda.1)
configure_file(${PROJECT_SOURCE_DIR}/data/virelda.1.in ${VIRELDA_MAN_PAGE} @ONLY)

# The manual page and the changelog go out compressed the way Debian expects them (gzip -9, no
# name or time stamp in the header, so the package is the same for the same sources).
set(_virelda_gz_dir ${CMAKE_BINARY_DIR}/install-gz)
set(_virelda_gz_files)
foreach(_virelda_doc IN ITEMS ${VIRELDA_MAN_PAGE} ${PROJECT_SOURCE_DIR}/data/debian/changelog)
    get_filename_component(_virelda_doc_name ${_virelda_doc} NAME)
    set(_virelda_gz ${_virelda_gz_dir}/${_virelda_doc_name}.gz)
    add_custom_command(
        OUTPUT ${_virelda_gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_virelda_gz_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${_virelda_doc} ${_virelda_gz_dir}/${_virelda_doc_name}
        COMMAND gzip -9nf ${_virelda_gz_dir}/${_virelda_doc_name}
        DEPENDS ${_virelda_doc}
        VERBATIM)
    list(APPEND _virelda_gz_files ${_virelda_gz})
endforeach()
add_custom_target(virelda_docs ALL DEPENDS ${_virelda_gz_files})
install(FILES ${_virelda_gz_dir}/virelda.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_virelda_gz_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package: virelda_<version>_<arch>.deb; dpkg-shlibdeps turns the linked libraries into
# dependencies (without it CPack would quietly build a package that depends on nothing).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME virelda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Virelda developers")
set(CPACK_PACKAGE_CONTACT "Virelda developers <dev@virelda.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Move a sound around you and hear where it is")
# Kept under 80 columns a line, as the control file shows it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Virelda plays a looping sound from a point around the listener and lets"
    "the user move it: angle, distance, velocity, volume, and the listener's"
    "Doppler and rolloff factors. A plan of the scene shows where the sound is."
    "Three rendering qualities range from plain panning to head-related"
    "transfer functions for headphones.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${VIRELDA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Virelda developers <dev@virelda.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
