/*
 * Gives each fuzzing process one temporary program folder, made by a function-local static on the
 * first FuzzHome call and removed with its contents when statics are destroyed at normal exit; the
 * other helpers write inputs into it and empty LogTst between inputs.
 */
#include "fuzz/fuzz_home.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_input.h"

namespace modemdiag::fuzz {
namespace {

class Home {
public:
    Home() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/modemdiag-fuzz-XXXXXX";
        // mkdtemp fills the X's in place, so pattern then names the folder it made.
        if (mkdtemp(pattern.data()) == nullptr) Fault("no temporary folder for the program");
        path_ = pattern;
        for (const char* folder : {"LogTst", "LogSet", "UDSet"}) {
            std::filesystem::create_directories(std::filesystem::path(path_) / folder);
        }
    }
    ~Home() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz target fault: %s\n", what.c_str());
    // abort skips static destructors, so the folder of a faulting process is left on disk.
    std::abort();
}

const std::string& FuzzHome() {
    static const Home home;
    return home.path();
}

void WriteHomeFile(const std::string& relative, std::string_view bytes) {
    std::ofstream out(std::filesystem::path(FuzzHome()) / relative,
                      std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ClearLogs() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzHome() + "/LogTst", ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace modemdiag::fuzz
