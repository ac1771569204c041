// frmUDSet as data: the operator's command list being edited, what the DUT sent, and the
// window's procedures on the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/mod_test.h"
#include "base/controls.h"

namespace modemdiag {

inline constexpr std::string_view kUDSetCaption = "User-defined Settings";
inline constexpr std::string_view kUDSetTip = "AT Commands to configure UDT";

// True when the command file's folder holds a regular file named exactly "UDSet.txt": a
// differently cased name on a folder that ignores case is not the operator's file.
bool UserCommandFileExists(const std::string& path);

// What Save hands to WriteFile, which ends it with CR LF: the box's text without its own final
// line end, so that the file holds the box's text and repeated Save and reopen never add an empty
// command; nothing at all for an empty box, which leaves an empty file.
std::optional<std::string> TextToWrite(const std::string& box_text);

struct frmUDSet {
    bool Loaded = false;
    TextBox txtUDSet{.ToolTipText = std::string(kUDSetTip)};
    TextBox txtCommData{.Locked = true};
    std::size_t txtCommData_SelStart = 0;  // the caret, always after the last character
    std::uint64_t comm_data_left_out = 0;  // bytes from the DUT past the box's bound, not shown
    std::string kept_text;                 // the list as last loaded or saved

    // Each time the window opens: the stored list into txtUDSet, an empty txtCommData. The
    // window is modal, so the notification window may not show until it unloads.
    void Activate(modTest& engine);
    void btnSave_Click(modTest& engine);
    void btnClose_Click(modTest& engine) { Unload(engine); }  // unsaved edits go with the window
    // Sends the list as stored, after a hunt for the DUT's rate.
    void btnConfigMdm_Click(modTest& engine);
    // Text from the DUT, appended whether or not the window is open.
    void AppendCommData(std::string_view text);
    void Unload(modTest& engine);
};

// Routes every piece of text the DUT sends into `form.txtCommData` for as long as the program
// runs; the program calls this once, at start-up.
void AttachUDSet(modTest& engine, frmUDSet& form);

}  // namespace modemdiag
