// The standard texts of the numbered errors a modem reports: +CME ERROR (mobile equipment) and
// +CMS ERROR (short messages).
#pragma once

#include <string>

namespace modemdiag::diagnosis {

// The text of "+CME ERROR: n", or what its range means when the number has no text of its own.
std::string CmeErrorText(int number);
// The text of "+CMS ERROR: n", likewise.
std::string CmsErrorText(int number);

}  // namespace modemdiag::diagnosis
