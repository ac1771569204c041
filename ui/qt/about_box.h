// frmAbout: the application's title, version, what it is for, and the maker's rights.
#pragma once

#include <QDialog>
#include <QString>

#include "app_version.h"

namespace modemdiag {

struct AppVersion {
    int major, minor, revision;
};
inline constexpr AppVersion kAppVersion{kAppVersionMajor, kAppVersionMinor, kAppVersionPatch};

// "Version 1.0.1": plain decimal numbers, no leading zeros.
QString VersionLine(const AppVersion& version);

class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* owner);
};

}  // namespace modemdiag
