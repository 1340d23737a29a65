// The library's messages as modal notices on a Linux desktop: a dialog from
// an installed dialog tool when a desktop session is there, and always a
// line "Caption: text" on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::vintaro {

// Set to 1 to keep notices on standard error only.
inline constexpr char kNoDialogVariable[] = "VINTARO_NO_DIALOG";

// The first of zenity, kdialog and xmessage found in `searchPath` (a PATH
// value) that can show a dialog in this session: xmessage only under X11.
// nullopt when none applies.
std::optional<std::string> FindDialogTool(const std::string& searchPath, bool x11, bool wayland);

// The argument vector for the tool at `toolPath` (named by its file name):
// an error dialog with this caption and text, text passed as it is.
std::vector<std::string> DialogArguments(const std::string& toolPath, const std::string& caption,
                                         const std::string& text);

// Writes the line to standard error, then shows the dialog when the
// environment allows and returns once the user has closed it.
void ShowDesktopNotice(const std::string& text, const std::string& caption);

}  // namespace kestrova::vintaro
