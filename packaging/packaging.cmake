# `make package`: a Debian package of the program, installed under /usr.
# Only the program itself is installed; the command runner, the tests and
# the benchmarks stay in the build folder.
install(TARGETS tamarel RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tamarel.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/public/tamarel.svg
  DESTINATION share/icons/hicolor/scalable/apps)

# Raster icons for the menus and docks that want them, drawn from the one
# drawing of the icon.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icon_files)
  foreach(size 48 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/tamarel.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/public/tamarel.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/public/tamarel.svg VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tamarel_icons ALL DEPENDS ${icon_files})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamarel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tamarel")
set(CPACK_PACKAGE_CONTACT "Tamarel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gestion des apprentissages dans les écoles maternelles")
# The summary is the description's first line; this text follows it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Pour chaque élève de la classe, les compétences acquises, le mois, un\ncommentaire et une photo ; des statistiques et le livret de progrès imprimé.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAMAREL_SITE_URL})
set(CPACK_STRIP_FILES ON)
# The shared libraries (GTK, WebKitGTK, SQLite, the codecs, curl, brotli,
# OpenSSL) are found by dpkg-shlibdeps from the binary; the programs started
# at run time are declared by hand, and so are GStreamer's plugins, which
# are loaded by name: the recording and conversion chain of the sound notes
# (base, good) and the decoder of the phones' m4a (libav).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "dbus, xdg-utils, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
include(CPack)
