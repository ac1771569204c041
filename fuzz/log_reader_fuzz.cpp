// The log browser's reading of a log: the input is the file as it lies in LogTst. What the
// browser shows keeps every byte of every line, each line ending in CR LF, and a log read and
// written back reads the same again; a file that reads as a log is diagnosed from its sections.
#include <cstddef>
#include <cstdint>
#include <string>

#include "diagnosis/diagnosis.h"
#include "base/component_error.h"
#include "fuzz/fuzz_home.h"
#include "fuzz/fuzz_input.h"
#include "runs/cls_file_control.h"
#include "runs/log_format.h"

namespace modemdiag::fuzz {
namespace {

std::string ReadLog(const std::string& path) {
    clsFileControl file;
    file.FilePath = path;
    file.OpenFileForRead();
    std::string text = file.ReadFile();
    file.CloseFile();
    return text;
}

// The bytes with every line end (CR LF, or a lone CR) taken out.
std::string WithoutLineEnds(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
        } else if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
    }
    return text;
}

void Check(std::string_view bytes) {
    const std::string path = FuzzHome() + "/LogTst/fuzz.log";
    WriteHomeFile("LogTst/fuzz.log", bytes);
    std::string shown;
    try {
        shown = ReadLog(path);
    } catch (const ComponentError& error) {
        Fault(std::string("a plain file could not be read: ") + error.what());
    }
    if (!shown.empty() && shown.compare(shown.size() - 2, 2, "\r\n") != 0) {
        Fault("the last line has no line end");
    }
    if (WithoutLineEnds(shown) != WithoutLineEnds(bytes)) Fault("bytes of a line were lost");
    WriteHomeFile("LogTst/fuzz.log", shown);
    if (ReadLog(path) != shown) Fault("a log read back differs from what was shown");
    LogSections sections;
    std::string not_a_log;
    if (ReadLogSections(shown, &sections, &not_a_log)) {
        (void)diagnosis::Diagnose(RecordOfLog(sections));
    } else if (not_a_log.empty()) {
        Fault("a file refused as a log without a reason");
    }
}

}  // namespace
}  // namespace modemdiag::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    modemdiag::fuzz::Check(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
