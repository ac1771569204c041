# `cpack -G DEB`: the Debian package of the installed tree. The libraries the programs link are
# found by dpkg-shlibdeps; what Qt loads at run time is named here. scripts/check-package runs
# lintian on the package; packaging/lintian-overrides explains each tag that stays.
set(CPACK_PACKAGE_NAME modemdiag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zolv")
set(CPACK_PACKAGE_CONTACT "Zolv modemdiag developers <developers@zolv.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.zolv.com/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "diagnostic tool for GSM/GPRS data modems on a serial port")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own revision of the upstream version: 1.0.1-1. Its changes are told in
# packaging/changelog (changelog.Debian.gz), the program's in the AppStream record's releases.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's icons are SVG pictures, drawn by Qt's SVG plugins: without them the buttons'
# icons and the signal picture are blank. Nothing links them, so dpkg-shlibdeps cannot know.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The GPRS test dials with pppd and pings; the rest of the tool works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ppp, iputils-ping")
# The synopsis comes from the summary above; CPack indents these lines and turns the empty one
# into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "modemdiag walks a modem through AT-command steps: it hunts the line rate,
then checks the modem's identity, the SIM card, network registration, signal
strength, a short message to itself, an optional data call from a second
modem and an optional GPRS dial-up and ping, and dumps the modem's settings.
Each step shows Pass or Fail with a four-digit error code, and a plain-text
log is written for the maker's support team.

It runs with a window or headless from the command line (for scripts and
factory lines), and ships modemsim, a simulated modem on a pseudo-terminal,
so that everything can be tried without hardware.")
include(CPack)
