// The run as JUnit XML: one test case per row of the result panel, so that a factory's dashboard
// shows the modem's steps like tests.
#include <QString>

#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

namespace {

// Escaped for an attribute or text; bytes that XML cannot carry (controls, broken UTF-8 from a
// noisy line) are left out or replaced.
std::string Xml(const std::string& text) {
    const QString unicode = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::string out;
    for (const QChar c : unicode) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        switch (u) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += QString(c).toUtf8().toStdString();
        }
    }
    return out;
}

std::string Seconds(long long ms) {
    return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
}

}  // namespace

std::string JunitReport(const RunReport& report) {
    int failures = 0, skipped = 0;
    long long total_ms = 0;
    for (const StepReport& step : report.steps) {
        failures += step.verdict == "fail" ? 1 : 0;
        skipped += step.verdict == "not tested" ? 1 : 0;
        total_ms += step.duration_ms.value_or(0);
    }
    const std::string counts = " tests=\"" + std::to_string(report.steps.size()) +
                               "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\"";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"modemdiag\"" + counts + " time=\"" + Seconds(total_ms) + "\">\n";
    xml += "  <testsuite name=\"modem " + Xml(report.imei.empty() ? report.dut.port : report.imei) +
           "\"" + counts + " skipped=\"" + std::to_string(skipped) + "\" time=\"" +
           Seconds(total_ms) + "\" timestamp=\"" + Xml(report.started) + "\">\n";
    xml += "    <properties>\n";
    const std::pair<const char*, std::string> properties[] = {
        {"version", report.version},
        {"dut", report.dut.port + " " + report.dut.device},
        {"imei", report.imei},
        {"firmware", report.firmware},
        {"operator", report.operator_name},
        {"signal", report.signal ? std::to_string(*report.signal) : ""},
        {"status", report.status},
        {"log", report.log_path},
    };
    for (const auto& [name, value] : properties) {
        xml +=
            std::string("      <property name=\"") + name + "\" value=\"" + Xml(value) + "\"/>\n";
    }
    xml += "    </properties>\n";
    for (const StepReport& step : report.steps) {
        xml += "    <testcase classname=\"modemdiag\" name=\"" + Xml(step.name) + "\" time=\"" +
               Seconds(step.duration_ms.value_or(0)) + "\"";
        if (step.verdict == "pass") {
            xml += "/>\n";
            continue;
        }
        xml += ">\n";
        if (step.verdict == "not tested") {
            xml += "      <skipped message=\"not tested\"/>\n";
        } else if (step.diagnosis) {
            xml += "      <failure type=\"" + Xml(step.code) + "\" message=\"Error " +
                   Xml(step.code) + ": " + Xml(step.diagnosis->cause) + "\">" +
                   Xml(step.diagnosis->cause + "\n" + step.diagnosis->action) + "</failure>\n";
        } else {
            xml += "      <failure type=\"Fail\" message=\"Fail\"/>\n";
        }
        xml += "    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    return xml;
}

}  // namespace modemdiag::app
