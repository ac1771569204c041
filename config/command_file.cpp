#include "config/command_file.h"

#include "base/component_error.h"

namespace modemdiag {

std::string ReadWholeFile(clsFileControl& files, const std::string& path) {
    files.FilePath = path;
    files.OpenFileForRead();
    std::string text;
    try {
        text = files.ReadFile();
    } catch (const ComponentError&) {
        Attempt([&] { files.CloseFile(); });
        throw;
    }
    files.CloseFile();
    return text;
}

std::vector<std::string> ReadCommandLines(clsFileControl& files, const std::string& path) {
    const std::string text = ReadWholeFile(files, path);
    // ReadFile ends every line with CR LF; a file edited on this platform may end its lines
    // with a lone LF, which ends a command line too.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find_first_of("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

}  // namespace modemdiag
