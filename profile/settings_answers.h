// The settings section of a log as answers to commands, and the modem's identity beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.h"
#include "runs/run_record.h"

namespace modemdiag::profile {

struct SettingsAnswer {
    std::string command;             // as echoed
    std::vector<std::string> lines;  // the answer's lines, blank ones left out
};

// Each echoed command of a settings section with its answer, in the order first asked; a command
// asked again (the +CLIP poll) keeps its last answer. Text before the first echo belongs to the
// step before the query and is left out, as is the line that says what a flood left out.
std::vector<SettingsAnswer> SettingsAnswers(std::string_view settings_log);

// Whether a settings section holds answers but not one echo: the modem's echo is off.
bool UnechoedSettings(std::string_view settings_log);

// Maker and model from the query's +CGMI and +CGMM answers, the firmware from the identity step.
ModemIdentity IdentityOf(const RunRecord& record);

}  // namespace modemdiag::profile
