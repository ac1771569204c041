#include "engine/frm_ud_set.h"

#include <filesystem>
#include <system_error>

#include "config/command_file.h"
#include "base/component_error.h"
#include "runs/cls_file_control.h"

namespace modemdiag {

namespace {

namespace fs = std::filesystem;

// The most the traffic box shows: a window's worth of answers. A flooding modem's text past it
// is left out and one line says so; the box is emptied each time the window opens.
constexpr std::size_t kCommDataBound = 64 * 1024;

// The new list is written beside the file and then put in its place in one step: a write that
// fails half-way (a full disk) leaves the operator's file as it was.
void ReplaceFile(clsFileControl& files, const std::string& path, const std::string& box_text) {
    const std::string draft = path + ".new";
    Attempt([&] { files.DeleteFile(draft); });  // a draft left by an earlier failure
    try {
        files.FilePath = draft;
        files.OpenFileForAppend();
        if (const auto text = TextToWrite(box_text)) files.WriteFile(*text);
        files.CloseFile();
        std::error_code error;
        fs::rename(draft, path, error);
        if (error) throw ComponentError(kErrPathFileAccess, "Path/File access error");
    } catch (const ComponentError&) {
        Attempt([&] { files.CloseFile(); });
        Attempt([&] { files.DeleteFile(draft); });
        throw;
    }
}

}  // namespace

bool UserCommandFileExists(const std::string& path) {
    const fs::path file(path);
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == "UDSet.txt") return it->is_regular_file(error);
    }
    return false;
}

std::optional<std::string> TextToWrite(const std::string& box_text) {
    if (box_text.empty()) return std::nullopt;
    std::string text = box_text;
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with('\r') || text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

void frmUDSet::Activate(modTest& engine) {
    Loaded = true;
    engine.ntf.modal_window_open = true;
    // Emptied even when the file cannot be read: the box shows only what comes from now on.
    txtCommData.Text.clear();
    txtCommData_SelStart = 0;
    comm_data_left_out = 0;
    const std::string& path = engine.run.sUserCmdFile;
    if (!UserCommandFileExists(path)) return;  // txtUDSet keeps what it holds
    try {
        kept_text = ReadWholeFile(engine.run.FileCtl, path);
        txtUDSet.Text = kept_text;
    } catch (const ComponentError& error) {
        engine.dialogs().Warning(ErrorBoxText(error));
    }
}

void frmUDSet::btnSave_Click(modTest& engine) {
    engine.HandleEvent("the click on Save", [this, &engine] {
        kept_text = txtUDSet.Text;
        const std::string& path = engine.run.sUserCmdFile;
        // Save only ever replaces the operator's file; it never creates one.
        if (!UserCommandFileExists(path)) return;
        try {
            ReplaceFile(engine.run.FileCtl, path, kept_text);
        } catch (const ComponentError& error) {
            engine.dialogs().Warning(ErrorBoxText(error));
        }
    });
}

// Nothing is saved first and the test state is not reset: the file as stored goes out.
void frmUDSet::btnConfigMdm_Click(modTest& engine) {
    engine.HandleEvent("the click on Configure Modem", [&engine] {
        MarkWaiting(engine.run.bUDSet);
        engine.RunStep("bBR");
    });
}

void frmUDSet::AppendCommData(std::string_view text) {
    const bool was_full = comm_data_left_out > 0;
    AppendBounded(txtCommData.Text, comm_data_left_out, text, kCommDataBound);
    if (!was_full && comm_data_left_out > 0) {
        txtCommData.Text += "\r\n[... more from the modem not shown]\r\n";
    }
    txtCommData_SelStart = txtCommData.Text.size();
}

void frmUDSet::Unload(modTest& engine) {
    Loaded = false;
    engine.ntf.modal_window_open = false;
    txtUDSet.Text.clear();
    kept_text.clear();
    txtCommData.Text.clear();
    txtCommData_SelStart = 0;
    comm_data_left_out = 0;
}

void AttachUDSet(modTest& engine, frmUDSet& form) {
    engine.hooks.command_traffic = [&form](std::string_view text) { form.AppendCommData(text); };
}

}  // namespace modemdiag
