/*
 * Builds the fleet report as a list of Tables from the database views, then renders it as aligned
 * text or as JSON. FleetReport runs its queries in a fixed order through Query, which turns each
 * result into rows of strings, and stops at the first failure. The three aggregate queries share
 * one filter and its parameters. The table of one modem's runs is added only when an IMEI is
 * given, and it binds its own single parameter. Both renderers use IsNumber to treat a cell as
 * numeric.
 */
#include "store/fleet_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace modemdiag::store {

namespace {

// The conditions of the filter on a view with `day` and `station` columns, numbered from $1.
std::string Where(const ReportFilter& filter, std::vector<Param>* params) {
    // Example: with since and station both set, this returns " WHERE day >= $1 AND station = $2"
    // and params holds since, then station. With neither set, it returns "" and adds no params.
    std::string where;
    const auto add = [&](const char* condition, const std::string& value) {
        params->push_back(Text(value));
        where += (where.empty() ? " WHERE " : " AND ") + std::string(condition) + " $" +
                 std::to_string(params->size());
    };
    if (!filter.since.empty()) add("day >=", filter.since);
    if (!filter.station.empty()) add("station =", filter.station);
    return where;
}

// table is filled and moved in only on success, so a failed query leaves tables as it was. NULL
// cells become empty strings, so renderers cannot tell NULL from empty.
bool Query(Database& db, Table table, const std::string& sql, const std::vector<Param>& params,
           std::vector<Table>* tables, std::string* error) {
    std::vector<Row> rows;
    if (!db.Run(sql.c_str(), params, &rows, error)) return false;
    for (const Row& row : rows) {
        std::vector<std::string> cells;
        for (const auto& cell : row) cells.push_back(cell.value_or(""));
        table.rows.push_back(std::move(cells));
    }
    tables->push_back(std::move(table));
    return true;
}

bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    double value = 0;
    // Accepts "12", "-3", "0.5" and "1e3". The whole text must be used, so "12a" and " 12" fail.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The display width of UTF-8 text: its code points.
std::size_t Width(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): the two bytes of "é"
    // count as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string DateProblem(const std::string& date) {
    int year = 0, month = 0, day = 0;
    char rest = 0;
    // The length must be exactly 10. A fourth conversion (%c) matching trailing characters would
    // make sscanf return 4 and reject the text. The month must be 1–12 and the day 1–31 whatever
    // the month.
    if (date.size() != 10 ||
        std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 || month < 1 ||
        month > 12 || day < 1 || day > 31) {
        return "not a date of the form YYYY-MM-DD: " + date;
    }
    return {};
}

bool FleetReport(Database& db, const ReportFilter& filter, std::vector<Table>* tables,
                 std::string* error) {
    std::vector<Param> params;
    // Built once and reused: each of the three views has day and station columns, so $1 and $2
    // mean the same in every statement.
    const std::string where = Where(filter, &params);
    // The && chain stops at the first failed query. Tables already appended stay in *tables, and
    // error holds the failure.
    const bool ok =
        Query(db,
              {"pass_rate",
               "Pass rate per day and station",
               {"day", "station", "runs", "passed", "pass_rate"}},
              "SELECT day, station, runs, passed, pass_rate FROM pass_rate_daily" + where +
                  " ORDER BY day, station",
              params, tables, error) &&
        Query(db, {"codes_by_firmware", "Codes by firmware", {"firmware", "code", "raised"}},
              "SELECT firmware, code, sum(raised) FROM codes_by_firmware" + where +
                  " GROUP BY firmware, code ORDER BY 3 DESC, firmware, code",
              params, tables, error) &&
        Query(db, {"codes_by_step", "Codes by step", {"step", "code", "raised"}},
              "SELECT step, code, sum(raised) FROM codes_by_step" + where +
                  " GROUP BY step, code ORDER BY 3 DESC, step, code",
              params, tables, error);
    if (!ok || filter.imei.empty()) return ok;
    // Uses its own $1, so the since and station filters do not apply here. Runs with no start time
    // sort after the dated ones, and only the newest ten are kept.
    return Query(db,
                 {"imei_runs",
                  "The last runs of IMEI " + filter.imei,
                  {"started", "station", "firmware", "verdict", "codes"}},
                 "SELECT to_char(started, 'YYYY-MM-DD HH24:MI:SS'), station, firmware, verdict,"
                 " codes FROM device_runs WHERE imei = $1 ORDER BY started DESC NULLS LAST"
                 " LIMIT 10",
                 {Text(filter.imei)}, tables, error);
}

std::string TablesText(const std::vector<Table>& tables) {
    std::string text;
    for (const Table& table : tables) {
        if (!text.empty()) text += "\n";
        text += table.title + "\n";
        // An empty table still prints its title, followed by "(none)".
        if (table.rows.empty()) {
            text += "  (none)\n";
            continue;
        }
        std::vector<std::size_t> widths;
        std::vector<bool> right;
        for (const std::string& column : table.columns) {
            widths.push_back(Width(column));
            // Every column starts right-aligned. Any non-empty, non-numeric cell in it switches it
            // to left, and empty cells do not count against it.
            right.push_back(true);
        }
        for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                widths[c] = std::max(widths[c], Width(row[c]));
                if (!row[c].empty() && !IsNumber(row[c])) right[c] = false;
            }
        }
        const auto line = [&](const std::vector<std::string>& cells) {
            std::string out;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                // Example: in a column of width 4, cell "7" prints as two spaces of separator,
                // three of padding, then "7".
                const std::string pad(widths[c] - Width(cells[c]), ' ');
                out += "  " + (right[c] ? pad + cells[c] : cells[c] + pad);
            }
            while (!out.empty() && out.back() == ' ') out.pop_back();
            return out + "\n";
        };
        text += line(table.columns);
        for (const auto& row : table.rows) text += line(row);
    }
    return text;
}

std::string TablesJson(const std::vector<Table>& tables) {
    // ordered_json keeps tables and columns in the order they were inserted.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const Table& table : tables) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const auto& row : table.rows) {
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            for (std::size_t c = 0; c < row.size(); ++c) {
                // Cells under firmware, code and station stay strings even when they look numeric,
                // such as code "42". Other numeric cells are parsed into JSON numbers. Empty cells
                // are not numbers, so they stay "".
                const bool number = IsNumber(row[c]) && table.columns[c] != "firmware" &&
                                    table.columns[c] != "code" && table.columns[c] != "station";
                object[table.columns[c]] =
                    number ? nlohmann::ordered_json::parse(row[c]) : nlohmann::ordered_json(row[c]);
            }
            rows.push_back(std::move(object));
        }
        document[table.name] = std::move(rows);
    }
    // Indents by two, and replaces invalid UTF-8 with U+FFFD instead of throwing.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace modemdiag::store
