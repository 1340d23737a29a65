// The folders the station writes into, and opening a folder or a web page.
// All follow the XDG variables (HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR, TMPDIR and the documents entry of user-dirs.dirs) as they
// stand at the call.
#pragma once

#include <QString>
#include <QUrl>

namespace kestrova::platform {

// $XDG_CONFIG_HOME/Kestrova/ (normally ~/.config/Kestrova/), created with its
// parents when missing. Ends in "/". Empty when no config location is known.
QString SettingsFolder();

// The documents folder + "/Kestrova/" (normally ~/Documents/Kestrova/),
// created when missing. Ends in "/". Empty when no documents location is known.
QString DataFolder();

// A folder for temporary files and the single-instance socket that only this
// user can enter (mode 0700), so files written there under fixed names cannot
// be redirected by others, and the same at every start:
// $XDG_RUNTIME_DIR/kestrova/ when XDG_RUNTIME_DIR is a private directory of
// ours, else <cache>/Kestrova/runtime/ (normally ~/.cache/Kestrova/runtime/).
// Only when the cache cannot be written, a fresh folder made by mkdtemp in the
// temp folder (kept for the rest of the run). Ends in "/". Empty only when no
// folder could be made at all.
QString TempFolder();

// Shows `folder` in the file manager when it exists; false when it does not
// exist or nothing could show it.
bool OpenFolder(const QString& folder);

// Opens `url` in the desktop's browser; false when that failed.
bool OpenUrl(const QUrl& url);

}  // namespace kestrova::platform
