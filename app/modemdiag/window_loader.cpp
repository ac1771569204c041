#include "app/modemdiag/window_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace modemdiag::app {

namespace {

constexpr const char* kModuleName = "modemdiag-window.so";

// Beside the program (the build tree), else where the installation puts it.
std::string ModulePath() {
    std::error_code error;
    const std::filesystem::path exe_dir =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path beside = exe_dir / kModuleName;
    if (std::filesystem::exists(beside, error)) return beside.string();
    return (exe_dir / MODEMDIAG_WINDOW_DIR_FROM_BIN / kModuleName).lexically_normal().string();
}

}  // namespace

int RunWindow(int argc, char** argv, const Options& options) {
    const std::string path = ModulePath();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "modemdiag: cannot load the window: %s\n", dlerror());
        return 3;
    }
    using Entry = int (*)(int, char**, const Options*);
    const auto entry = reinterpret_cast<Entry>(dlsym(module, "modemdiag_window_main"));
    if (entry == nullptr) {
        std::fprintf(stderr, "modemdiag: cannot load the window: %s\n", dlerror());
        return 3;
    }
    // The module stays loaded to the end: Qt's objects of the window die at exit.
    return entry(argc, argv, &options);
}

}  // namespace modemdiag::app
