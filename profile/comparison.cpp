/*
 * Compares the settings answers parsed from a log with a Profile, and builds Profiles from the
 * logs of several runs. CompareSettings looks up each expected command among the answers,
 * reporting missing, miscounted or differing lines and then commands the profile lacks;
 * LineDifference narrows a differing line to its differing words and picks the setting to explain.
 * MakeProfile merges runs into fixed or varying expected lines, and AlignSettings with AlignedText
 * lays two logs side by side.
 */
#include "profile/comparison.h"

#include <algorithm>

#include "profile/explanations.h"

namespace modemdiag::profile {

namespace {

// Splits on spaces only, skipping runs of them; a tab stays inside a word, and "S0:000  S7:060"
// gives "S0:000" and "S7:060".
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t from = line.find_first_not_of(' ', at);
        if (from == std::string_view::npos) break;
        const std::size_t to = std::min(line.find(' ', from), line.size());
        // "&D: 2;" in a dump of settings joined with semicolons: the value is "2".
        std::string_view word = line.substr(from, to - from);
        // A word that is just ";" is kept as it is.
        if (word.size() > 1 && word.back() == ';') word.remove_suffix(1);
        words.push_back(word);
        at = to;
    }
    return words;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view between) {
    std::string text;
    for (const std::string& line : lines) {
        // The separator goes in only once text is non-empty, so {"", "OK"} joins to "OK".
        if (!text.empty()) text += between;
        text += line;
    }
    return text;
}

std::string ExpectedText(const ExpectedAnswer& answer) {
    std::vector<std::string> lines;
    for (const ExpectedLine& line : answer.lines) {
        // An answer of a varying line and then OK reads "* | OK".
        lines.push_back(line.rule == LineRule::kVaries ? "*" : line.text);
    }
    return Joined(lines, " | ");
}

// The difference of one line. Lines of many words (an AT&V dump) are narrowed to the words
// that differ, so that "S0:000" against "S0:001" is what the operator reads.
Difference LineDifference(const std::string& command, const ExpectedLine& expected,
                          const std::string& got) {
    Difference difference{DifferenceKind::kDiffers, command, expected.text, got, {}};
    std::string setting;
    if (expected.rule == LineRule::kSame) {
        const auto want = Words(expected.text), have = Words(got);
        // Only same-rule lines with equal word counts above one are narrowed: expected "S0:000
        // S7:060" against "S0:001 S7:060" keeps "S0:000" and "S0:001".
        if (want.size() == have.size() && want.size() > 1) {
            difference.expected.clear();
            difference.got.clear();
            for (std::size_t i = 0; i < want.size(); ++i) {
                if (want[i] == have[i]) continue;
                if (!difference.expected.empty()) difference.expected += ' ';
                if (!difference.got.empty()) difference.got += ' ';
                difference.expected += want[i];
                difference.got += have[i];
                // "S0: 0" names its setting in the word before the value.
                if (setting.empty()) setting = SettingOfWord(want[i]);
                if (setting.empty() && i > 0) setting = SettingOfWord(want[i - 1]);
            }
        }
    }
    // A line "+CSCA: ..." names its setting first; else the command names it.
    if (setting.empty() && expected.rule == LineRule::kSame) {
        // With no space in the line the whole text is taken as that word; varying lines skip this
        // and go straight to the command.
        setting = SettingOfWord(expected.text.substr(0, expected.text.find(' ')));
    }
    // Each source is tried only while the setting is still empty, so the first that yields one
    // wins.
    if (setting.empty()) setting = SettingOfCommand(command);
    difference.explanation = SettingExplanation(setting);
    return difference;
}

void AddOnce(std::vector<Difference>& differences, Difference difference) {
    for (const Difference& known : differences) {
        // Only command, expected and got are compared: two lines of one answer narrowed to the
        // same words are reported once.
        if (known.command == difference.command && known.expected == difference.expected &&
            known.got == difference.got) {
            return;
        }
    }
    differences.push_back(std::move(difference));
}

const SettingsAnswer* Find(const std::vector<SettingsAnswer>& answers, std::string_view command) {
    for (const SettingsAnswer& answer : answers) {
        // The first answer with that command; later answers to a repeated command are never looked
        // at.
        if (answer.command == command) return &answer;
    }
    return nullptr;
}

}  // namespace

bool Failed(const SettingsCheck& check) {
    // Commands the profile does not have are reported but do not fail the check; missing,
    // differing and unechoed ones do.
    return std::any_of(check.differences.begin(), check.differences.end(),
                       [](const Difference& d) { return d.kind != DifferenceKind::kExtra; });
}

SettingsCheck CompareSettings(const Profile& profile, std::string_view settings_log) {
    SettingsCheck check;
    check.profile = profile.name;
    // compared counts the profile's commands, whether or not the log answers them.
    check.compared = profile.answers.size();
    // An unechoed log yields this one difference, and nothing else is compared.
    if (UnechoedSettings(settings_log)) {
        check.differences.push_back(
            {DifferenceKind::kUnechoed, "ATE", "echo", "no echo", SettingExplanation("E")});
        return check;
    }
    const std::vector<SettingsAnswer> answers = SettingsAnswers(settings_log);
    for (const ExpectedAnswer& expected : profile.answers) {
        const SettingsAnswer* got = Find(answers, expected.command);
        if (got == nullptr) {
            check.differences.push_back(
                {DifferenceKind::kMissing, expected.command, ExpectedText(expected), {}, {}});
            continue;
        }
        // any_lines accepts any answer as long as the command was answered.
        if (expected.any_lines) continue;
        // A different line count is reported once for the whole answer, explained by the command
        // alone, since the lines cannot be paired.
        if (got->lines.size() != expected.lines.size()) {
            Difference difference{DifferenceKind::kDiffers,
                                  expected.command,
                                  ExpectedText(expected),
                                  Joined(got->lines, " | "),
                                  {}};
            difference.explanation = SettingExplanation(SettingOfCommand(expected.command));
            check.differences.push_back(std::move(difference));
            continue;
        }
        for (std::size_t i = 0; i < expected.lines.size(); ++i) {
            if (LineMatches(expected.lines[i], got->lines[i])) continue;
            AddOnce(check.differences,
                    LineDifference(expected.command, expected.lines[i], got->lines[i]));
        }
    }
    // Commands the log answered but the profile never asks for become kExtra, with their lines
    // joined.
    for (const SettingsAnswer& answer : answers) {
        const bool known = std::any_of(
            profile.answers.begin(), profile.answers.end(),
            [&](const ExpectedAnswer& expected) { return expected.command == answer.command; });
        if (!known) {
            check.differences.push_back(
                {DifferenceKind::kExtra, answer.command, {}, Joined(answer.lines, " | "), {}});
        }
    }
    return check;
}

std::string DifferenceLine(const Difference& difference) {
    // Two spaces follow the command, as in "AT&D  expected 2, got 0", then ": " and the
    // explanation when it is non-empty; kUnechoed ignores the expected and got fields.
    std::string line = difference.command + "  ";
    switch (difference.kind) {
        case DifferenceKind::kDiffers:
            line += "expected " + difference.expected + ", got " + difference.got;
            break;
        case DifferenceKind::kMissing:
            line += "expected " + difference.expected + ", got no answer";
            break;
        case DifferenceKind::kExtra:
            line += "extra: not in the profile";
            break;
        case DifferenceKind::kUnechoed:
            line += "expected echoed commands, got none";
            break;
    }
    if (!difference.explanation.empty()) line += ": " + difference.explanation;
    return line;
}

Profile MakeProfile(const std::string& name, const std::vector<RunRecord>& records) {
    Profile profile;
    profile.name = name;
    // With no records the profile has only its name: no answers and a default identity.
    if (records.empty()) return profile;
    std::vector<std::vector<SettingsAnswer>> runs;
    for (const RunRecord& record : records) runs.push_back(SettingsAnswers(record.settings_log));
    // Every command any run asked, in the order the first to ask it did.
    for (const auto& run : runs) {
        for (const SettingsAnswer& answer : run) {
            const bool known = std::any_of(
                profile.answers.begin(), profile.answers.end(),
                [&](const ExpectedAnswer& expected) { return expected.command == answer.command; });
            if (!known) profile.answers.push_back({answer.command, false, {}});
        }
    }
    for (ExpectedAnswer& expected : profile.answers) {
        std::vector<const SettingsAnswer*> seen;
        for (const auto& run : runs) seen.push_back(Find(run, expected.command));
        // alike holds only when every run answered the command with the same number of lines; a
        // run that skipped it leaves a null entry, and the command then accepts any lines.
        const SettingsAnswer* first = seen.front();
        const bool alike = std::all_of(seen.begin(), seen.end(), [&](const SettingsAnswer* a) {
            return a != nullptr && first != nullptr && a->lines.size() == first->lines.size();
        });
        if (!alike) {
            expected.any_lines = true;
            continue;
        }
        for (std::size_t i = 0; i < first->lines.size(); ++i) {
            // All runs must agree on a line for kSame: runs answering "+CSQ: 20,0" and "+CSQ:
            // 18,0", each then "OK", give a varying line and a fixed "OK".
            const bool same = std::all_of(seen.begin(), seen.end(), [&](const SettingsAnswer* a) {
                return a->lines[i] == first->lines[i];
            });
            expected.lines.push_back(same ? ExpectedLine{LineRule::kSame, first->lines[i]}
                                          : ExpectedLine{LineRule::kVaries, {}});
        }
    }
    // The identity where all the runs agree; a field that differs matches any modem.
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The first record sets each field; any later record that differs clears it, and a cleared
        // field stays cleared.
        const ModemIdentity modem = IdentityOf(records[i]);
        if (i == 0) {
            profile.modem = modem;
            continue;
        }
        if (modem.maker != profile.modem.maker) profile.modem.maker.clear();
        if (modem.model != profile.modem.model) profile.modem.model.clear();
        if (modem.firmware != profile.modem.firmware) profile.modem.firmware.clear();
    }
    return profile;
}

std::vector<AlignedAnswer> AlignSettings(std::string_view first_log, std::string_view second_log) {
    const std::vector<SettingsAnswer> first = SettingsAnswers(first_log);
    const std::vector<SettingsAnswer> second = SettingsAnswers(second_log);
    std::vector<AlignedAnswer> aligned;
    for (const SettingsAnswer& answer : first) {
        const SettingsAnswer* other = Find(second, answer.command);
        // Rows keep the first log's order; commands only the second log has are appended
        // afterwards with no first side.
        AlignedAnswer row{answer.command, answer.lines, std::nullopt, false};
        if (other != nullptr) row.second = other->lines;
        row.same = other != nullptr && other->lines == answer.lines;
        aligned.push_back(std::move(row));
    }
    for (const SettingsAnswer& answer : second) {
        if (Find(first, answer.command) == nullptr) {
            aligned.push_back({answer.command, std::nullopt, answer.lines, false});
        }
    }
    return aligned;
}

std::string AlignedText(const std::vector<AlignedAnswer>& aligned) {
    std::string text;
    for (const AlignedAnswer& row : aligned) {
        // "* " marks a row whose sides differ or that only one log has; "  " marks a row that
        // matches.
        text += (row.same ? "  " : "* ") + row.command;
        if (!row.first) text += "  (only in the second log)";
        if (!row.second) text += "  (only in the first log)";
        text += "\n";
        const std::vector<std::string> none;
        // A missing side counts as no lines, so each line of the other side shows with its own
        // marker.
        const auto& a = row.first ? *row.first : none;
        const auto& b = row.second ? *row.second : none;
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            // Lines are paired by position: {"+CSQ: 20,0", "OK"} against {"+CSQ: 18,0", "OK"}
            // gives "< +CSQ: 20,0", "> +CSQ: 18,0", then "OK" indented without a marker.
            if (i < a.size() && i < b.size() && a[i] == b[i]) {
                text += "      " + a[i] + "\n";
                continue;
            }
            if (i < a.size()) text += "    < " + a[i] + "\n";
            if (i < b.size()) text += "    > " + b[i] + "\n";
        }
    }
    return text;
}

}  // namespace modemdiag::profile
