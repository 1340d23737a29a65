// The library's notices on a Linux desktop: which dialog tool is used, with
// which arguments, and that the call returns only after the dialog ended.
#include "library/desktop_notice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/library/vintaro_host.h"
#include "tests/support/sim_process.h"

namespace kestrova::testing {
namespace {

using vintaro::DialogArguments;
using vintaro::FindDialogTool;

// An executable script `name` in `dir` that writes its arguments, one a line,
// to `record` after a short pause (as a user would take to close a dialog).
void FakeTool(const TempDir& dir, const std::string& name, const std::string& record) {
  const std::string path = dir.File(name);
  std::ofstream(path) << "#!/bin/sh\n/bin/sleep 0.3\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
                      << ".part'\n/bin/mv '" << record << ".part' '" << record << "'\n";
  chmod(path.c_str(), 0755);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DialogTool, ChoiceFollowsSessionAndInstalledTools) {
  TempDir all, onlyX, none;
  for (const char* tool : {"zenity", "kdialog", "xmessage"}) FakeTool(all, tool, "/dev/null");
  FakeTool(onlyX, "xmessage", "/dev/null");
  FakeTool(onlyX, "zenity.txt", "/dev/null");
  std::ofstream(none.File("zenity")) << "not executable\n";

  const struct Case {
    const char* name;
    std::string path;
    bool x11, wayland;
    std::string tool;  // empty: none
  } cases[] = {
      {"zenity first", all.Path(), true, false, all.File("zenity")},
      {"Wayland alone", all.Path(), false, true, all.File("zenity")},
      {"no desktop session", all.Path(), false, false, ""},
      {"xmessage under X11", onlyX.Path(), true, false, onlyX.File("xmessage")},
      {"xmessage needs X11", onlyX.Path(), false, true, ""},
      {"not executable", none.Path(), true, true, ""},
      {"later PATH entry", none.Path() + ":" + onlyX.Path(), true, false, onlyX.File("xmessage")},
      {"relative entries ignored", ".:" + none.Path(), true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindDialogTool(c.path, c.x11, c.wayland).value_or(""), c.tool);
  }
}

TEST(DialogTool, TextAndCaptionAreSingleArguments) {
  const std::string text = "Value must be between -7.9 and +8";
  const std::string caption = "Error";
  using Args = std::vector<std::string>;
  EXPECT_EQ(DialogArguments("/usr/bin/zenity", caption, text),
            (Args{"zenity", "--error", "--no-markup", "--title", caption, "--text", text}));
  EXPECT_EQ(DialogArguments("/usr/bin/kdialog", caption, text), (Args{"kdialog", "--title", caption, "--error", text}));
  EXPECT_EQ(DialogArguments("/usr/bin/xmessage", caption, text),
            (Args{"xmessage", "-center", "-title", caption, "-buttons", "OK", text}));
}

// Through the built library: VintaroSetOffsets without a device.
class LibraryNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "VINTARO_NO_DIALOG", "KESTROVA_SIM_DIR"}) {
      if (const char* v = std::getenv(name)) saved[name] = v;
      unsetenv(name);
    }
    setenv("KESTROVA_SIM_DIR", simDir.Path().c_str(), 1);
    setenv("PATH", tools.Path().c_str(), 1);
    FakeTool(tools, "zenity", record);
    ASSERT_TRUE(api.Load()) << api.error;
  }
  void TearDown() override {
    for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "VINTARO_NO_DIALOG", "KESTROVA_SIM_DIR"})
      unsetenv(name);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  }
  std::map<std::string, std::string> saved;
  TempDir tools, simDir, out;
  std::string record = out.File("args");
  VintaroApi api;
};

TEST_F(LibraryNotice, DialogOnlyWithDesktopSessionAndAlwaysOnStderr) {
  const struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool dialog;
  } cases[] = {
      {"X11 session", {{"DISPLAY", ":0"}}, true},
      {"Wayland session", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {"forced off", {{"DISPLAY", ":0"}, {"VINTARO_NO_DIALOG", "1"}}, false},
      {"no session", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "VINTARO_NO_DIALOG"}) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    std::remove(record.c_str());

    StderrCapture err;
    api.SetOffsets(VINTARO_NO_DEVICE, 0, 0);
    EXPECT_EQ(err.Text(), "No device: Can not set offset\n");
    // The script writes its record only as it ends, so the record being there
    // now shows that the call waited for the dialog.
    EXPECT_EQ(ReadFile(record),
              c.dialog ? "--error\n--no-markup\n--title\nNo device\n--text\nCan not set offset\n" : "");
  }
}

}  // namespace
}  // namespace kestrova::testing
