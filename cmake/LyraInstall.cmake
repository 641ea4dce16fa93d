# Install rules and the Debian package (CPack). Included last from the top
# CMakeLists, when every target exists.
include(GNUInstallDirs)

install(TARGETS lyra-order lyra lyra-localcloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lyra-order/assets
        PATTERN "*.py" EXCLUDE PATTERN ".*" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/firebase/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lyra-order/firebase
        OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lyra-order.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lyra-order.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Debian keeps licences under the package name, not the CMake project name.
set(LYRA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/lyra-order)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${LYRA_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE DESTINATION ${LYRA_DOC_DIR}
        RENAME LICENSE.fonts OPTIONAL)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lyra-order")
set(CPACK_PACKAGE_VENDOR "Lyra Order")
set(CPACK_PACKAGE_CONTACT "Lyra Order developers <dev@lyra-order.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ordering client for LYRA-ENERGO dealers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "lyra-order")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# QML modules are loaded at run time, so the shared-library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, qml6-module-qtquick-pdf, qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, libqt6sql6-sqlite")
include(CPack)
