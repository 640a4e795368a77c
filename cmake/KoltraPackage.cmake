# The Debian package: `cpack` in the build folder writes koltra_<version>_<arch>.deb of the install rules, with the
# executable stripped and its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME koltra)
set(CPACK_PACKAGE_VENDOR "Таркис")
set(CPACK_PACKAGE_CONTACT "Таркис")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "group development assessment (the Laspen method)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

if(UNIX AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
else()
    set(CPACK_GENERATOR ZIP)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's long description, in lines of a terminal's width: CPack indents them below the summary.
set(CPACK_PACKAGE_DESCRIPTION "A desktop program for a psychological group-assessment method.
A practitioner keeps groups of people in a local database; every member
compares every pair of members on abilities and on moral qualities; the
program ranks the members, shows the results as a table, a rank matrix and
a chart, checks the raters' consistency and exports the results to a
workbook. A whole group can also answer at once from phones in the local
network. The interface is in Russian.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked: the X11/Wayland platform plugins, the SVG icon engine, the Russian
# standard buttons and the font of the survey's slips.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-dejavu-core")
# The help and the exported workbooks are opened with the desktop's programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
