# The Debian package: "cmake --build build --target package" writes
# build/tessaro_<version>-1_<arch>.deb from what "cmake --install" installs. dpkg-shlibdeps
# (package dpkg-dev) finds the library packages the programs need. The desktop, MIME and icon
# caches are refreshed by Debian's own triggers, so the package has no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VENDOR "Tessaro-Projekt")
set(CPACK_PACKAGE_CONTACT "Tessaro-Projekt <info@tessaro.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DATANORM article catalogue browser and exporter")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaro opens DATANORM 4 and 5 article catalogues, the format in which wholesalers \
deliver article data to craft businesses, together with their price, product group and \
discount files, in CP850, Windows-1252 or UTF-8, plain or zipped. It shows articles, prices, \
discounts and long texts in a table to search and sort, and exports them as XLSX or CSV files. \
The command-line tool tessaro-cli reads and exports the same files without a window. \
The user interface is in German.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tessaro.example.org")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's German texts for the standard dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
