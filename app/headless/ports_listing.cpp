/*
 * Turns surveyed serial ports into the `modemdiag ports` output. PortsTable builds a grid of
 * strings, header first, measures each column's widest cell and pads every cell but the last to it
 * plus two spaces; PortsJson emits the same rows as a JSON array whose keys keep a fixed order,
 * empty texts and unknown numbers given as null.
 */
#include "app/headless/ports_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace modemdiag::app {

namespace {

using json = nlohmann::ordered_json;

constexpr std::size_t kColumns = 6;
constexpr std::array<const char*, kColumns> kHeader = {"PORT", "DEVICE", "STATE",
                                                       "USB",  "ROLE",   "DESCRIPTION"};

// "Quectel EC25, serial 0123456789, /dev/serial/by-id/usb-Quectel_EC25-if02-port0".
std::string Description(const PortSurvey& survey) {
    std::string text = survey.manufacturer;
    // The product is left out when it repeats the manufacturer, so the same name is printed once.
    if (!survey.product.empty() && survey.product != survey.manufacturer) {
        text += (text.empty() ? "" : " ") + survey.product;
    }
    if (!survey.serial_number.empty()) {
        // Separators depend on what came before: with no manufacturer or product the text starts
        // "serial " with no comma.
        text += (text.empty() ? "serial " : ", serial ") + survey.serial_number;
    }
    if (!survey.by_id.empty()) text += (text.empty() ? "" : ", ") + survey.by_id;
    return text;
}

// "if02", as the by-id names end.
std::string InterfaceText(int number) {
    if (number < 0) return "-";
    char text[16];
    // Two hex digits, as by-id names write interfaces: 2 gives "if02", 10 gives "if0a"; a negative
    // number means unknown.
    std::snprintf(text, sizeof text, "if%02x", static_cast<unsigned>(number));
    return text;
}

const char* StateKey(PortState state) {
    switch (state) {
        case PortState::kAbsent:
            return "absent";
        case PortState::kFree:
            return "free";
        case PortState::kHeld:
            return "held";
        case PortState::kNoPermission:
            return "no-permission";
        case PortState::kNotSerial:
            return "not-serial";
    }
    // Reached only for a value outside the listed states, giving an empty key.
    return "";
}

json TextOrNull(const std::string& text) { return text.empty() ? json() : json(text); }

}  // namespace

std::string PortsTable(const std::vector<PortRow>& rows) {
    if (rows.empty()) return "no serial ports found\n";
    std::vector<std::array<std::string, kColumns>> cells;
    cells.push_back({kHeader[0], kHeader[1], kHeader[2], kHeader[3], kHeader[4], kHeader[5]});
    bool no_permission = false;
    for (const PortRow& row : rows) {
        const std::string role = RoleText(row.survey.role);
        cells.push_back({row.name, row.device.empty() ? "-" : row.device, StateText(row.survey),
                         InterfaceText(row.survey.usb_interface), role.empty() ? "-" : role,
                         Description(row.survey)});
        // However many rows lack permission, one footnote follows the table.
        no_permission = no_permission || row.survey.state == PortState::kNoPermission;
    }
    std::array<std::size_t, kColumns> widths{};
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], line[c].size());
    }
    std::string text;
    for (const auto& line : cells) {
        std::string out;
        for (std::size_t c = 0; c < kColumns; ++c) {
            out += line[c];
            // Pads to the column's widest cell plus two spaces; the last column is left unpadded,
            // and spaces that empty trailing cells leave are trimmed next.
            if (c + 1 < kColumns) out.resize(out.size() + widths[c] + 2 - line[c].size(), ' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        text += out + "\n";
    }
    if (no_permission) text += std::string("\nno permission: ") + kJoinDialoutText + ".\n";
    return text;
}

std::string PortsJson(const std::vector<PortRow>& rows) {
    json ports = json::array();
    for (const PortRow& row : rows) {
        const PortSurvey& survey = row.survey;
        json holder;
        // The holder stays null when the survey names none; otherwise its name may still be null.
        if (survey.holder) {
            holder = {{"name", TextOrNull(survey.holder->name)}, {"pid", survey.holder->pid}};
        }
        // present is false only for an absent port; usb_interface is null when negative, where the
        // table shows "-".
        ports.push_back({
            {"port", row.name},
            {"device", TextOrNull(row.device)},
            {"present", survey.state != PortState::kAbsent},
            {"state", StateKey(survey.state)},
            {"holder", holder},
            {"usb_interface", survey.usb_interface < 0 ? json() : json(survey.usb_interface)},
            {"role", TextOrNull(RoleKey(survey.role))},
            {"manufacturer", TextOrNull(survey.manufacturer)},
            {"product", TextOrNull(survey.product)},
            {"serial_number", TextOrNull(survey.serial_number)},
            {"by_id", TextOrNull(survey.by_id)},
        });
    }
    // Indented two spaces and ended with a newline, like the table output.
    return json{{"ports", ports}}.dump(2) + "\n";
}

}  // namespace modemdiag::app
