// The run as JUnit XML: one test case per row of the result panel, so that a factory's dashboard
// shows the modem's steps like tests. The suite is named by the modem and its port, and each
// case's class by the modem and its group of steps, so that the reports of many modems merged
// into one keep apart.
#include <QString>
#include <QXmlStreamWriter>
#include <map>

#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

namespace {

// The text as XML can carry it: bytes that are not UTF-8 (a noisy line) become U+FFFD, and the
// control characters XML forbids are left out.
QString XmlText(const std::string& text) {
    QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
    });
    return out;
}

QString Seconds(long long ms) {
    return QString::fromStdString(std::to_string(ms / 1000) + "." +
                                  std::to_string(1000 + ms % 1000).substr(1));
}

// The step groups, as the options that add them: the steps every run tests, the data call,
// the GPRS test, the settings dump.
std::string GroupOf(const std::string& step) {
    static const std::map<std::string, std::string, std::less<>> groups = {
        {"CSD", "csd"}, {"Data transfer", "csd"}, {"GPRS", "gprs"}, {"Modem Settings", "settings"}};
    const auto group = groups.find(step);
    return group == groups.end() ? "basic" : group->second;
}

// The modem as a class name's package: its IMEI, or its port while the IMEI is unknown; only
// letters, digits, "-" and "_", so that a dashboard splits the name at the dots set here.
std::string ModemKey(const RunReport& report) {
    std::string key = report.imei.empty() ? report.dut.port : report.imei;
    for (char& c : key) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return key;
}

// "modem 356938035643809 on COM1 (/dev/ttyUSB0)"; "modem on COM1 (...)" while the IMEI is unknown.
std::string SuiteName(const RunReport& report) {
    std::string name =
        "modem " + (report.imei.empty() ? "" : report.imei + " ") + "on " + report.dut.port;
    if (!report.dut.device.empty()) name += " (" + report.dut.device + ")";
    return name;
}

struct Counts {
    int failures = 0, skipped = 0;
    long long total_ms = 0;
};

Counts CountsOf(const RunReport& report) {
    Counts c;
    for (const StepReport& step : report.steps) {
        c.failures += step.verdict == "fail" ? 1 : 0;
        c.skipped += step.verdict == "not tested" ? 1 : 0;
        c.total_ms += step.duration_ms.value_or(0);
    }
    return c;
}

void WriteCounts(QXmlStreamWriter& out, std::size_t cases, int failures) {
    out.writeAttribute("tests", QString::number(cases));
    out.writeAttribute("failures", QString::number(failures));
    out.writeAttribute("errors", "0");
}

// One modem's run: a test case per row of the result panel.
void WriteSuite(QXmlStreamWriter& out, const RunReport& report) {
    const Counts c = CountsOf(report);
    out.writeStartElement("testsuite");
    out.writeAttribute("name", XmlText(SuiteName(report)));
    WriteCounts(out, report.steps.size(), c.failures);
    out.writeAttribute("skipped", QString::number(c.skipped));
    out.writeAttribute("time", Seconds(c.total_ms));
    out.writeAttribute("timestamp", XmlText(report.started));
    out.writeStartElement("properties");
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
        out.writeEmptyElement("property");
        out.writeAttribute("name", name);
        out.writeAttribute("value", XmlText(value));
    }
    out.writeEndElement();

    const std::string modem = "modemdiag." + ModemKey(report) + ".";
    for (const StepReport& step : report.steps) {
        out.writeStartElement("testcase");
        out.writeAttribute("classname", XmlText(modem + GroupOf(step.name)));
        out.writeAttribute("name", XmlText(step.name));
        out.writeAttribute("time", Seconds(step.duration_ms.value_or(0)));
        if (step.verdict == "not tested") {
            out.writeEmptyElement("skipped");
            out.writeAttribute("message", "not tested");
        } else if (step.verdict == "fail" && step.diagnosis) {
            out.writeStartElement("failure");
            out.writeAttribute("type", XmlText(step.code));
            out.writeAttribute("message",
                               XmlText("Error " + step.code + ": " + step.diagnosis->cause));
            out.writeCharacters(XmlText(step.diagnosis->cause + "\n" + step.diagnosis->action));
            out.writeEndElement();
        } else if (step.verdict == "fail") {
            out.writeEmptyElement("failure");
            out.writeAttribute("type", "Fail");
            out.writeAttribute("message", "Fail");
        }
        out.writeEndElement();
    }
    out.writeEndElement();
}

}  // namespace

std::string JunitReport(const RunReport& report) {
    return JunitReport(std::vector<RunReport>{report});
}

std::string JunitReport(const std::vector<RunReport>& reports) {
    Counts all;
    std::size_t tests = 0;
    for (const RunReport& report : reports) {
        const Counts c = CountsOf(report);
        all.failures += c.failures;
        all.total_ms += c.total_ms;
        tests += report.steps.size();
    }
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(2);
    out.writeStartDocument();
    out.writeStartElement("testsuites");
    out.writeAttribute("name", "modemdiag");
    WriteCounts(out, tests, all.failures);
    out.writeAttribute("time", Seconds(all.total_ms));
    for (const RunReport& report : reports) WriteSuite(out, report);
    out.writeEndDocument();
    return xml.toStdString() + "\n";
}

}  // namespace modemdiag::app
