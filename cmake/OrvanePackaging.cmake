# The Debian package, made by CPack: cpack -G DEB in a build folder (tools/stages/package.sh).
set(ORVANE_MAINTAINER "Orvane maintainers <maintainers@orvane.example>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "Orvane maintainers")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unpacker for HV3 archives")
# The synopsis is the summary above; this is the extended description only.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "orvane unpacks HV3 archives (chunked containers of e-book files whose
first bytes are HV30) into a folder beside each archive, lists their
file tables and shows their header records, as text or as JSON.
.
Damaged archives and unsafe entry names are reported on standard error
and never written outside the output folder. File managers can open
*.hv3 files with it; a failure then shows as a desktop notification.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin")
set(CPACK_STRIP_FILES ON)
# Stage with DESTDIR and the final prefix, so files made at install time (the desktop entry, its
# launcher) name the paths they will have on the user's system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The desktop and MIME databases are refreshed by the file triggers of desktop-file-utils and
# shared-mime-info on /usr/share/applications and /usr/share/mime/packages: no maintainer scripts.

include(CPack)
