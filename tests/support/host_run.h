// veltrane-host and sidtool run as a user runs them, in a test's private
// folder, and the PNG files they write read back. Needs VELTRANE_HOST_PATH
// (for runHost) and SIDTOOL_PATH (for runSidtool) defined by the test target.
#pragma once

#include "atil/host_image_loader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string fileText(const std::string& path) {
  std::ifstream read(path);
  std::stringstream all;
  all << read.rdbuf();
  return all.str();
}

#ifdef VELTRANE_HOST_PATH
// Runs veltrane-host with `options` (e.g. "--virtual-clock --screen 800x450")
// on `script`, saved as NAME.script in `folder`, whose temporary folder is
// `folder` too (so what the plug-in leaves there is the test's to see). A
// host that does not exit with 0 fails the test. Returns what it printed.
inline std::string runHost(const TempDir& folder, const std::string& options, const std::string& script,
                           const std::string& name = "run") {
  const std::string scriptPath = folder.file(name + ".script"), out = folder.file(name + ".out");
  std::ofstream(scriptPath) << script;
  const std::string command = "TMPDIR=" + folder.path().string() + " " + VELTRANE_HOST_PATH + " " + options + " " +
                              scriptPath + " > " + out + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return fileText(out);
}
#endif

#ifdef SIDTOOL_PATH
// Runs sidtool with `arguments`; a failure fails the test.
inline void runSidtool(const std::string& arguments) {
  const std::string command = std::string(SIDTOOL_PATH) + " " + arguments + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
#endif

// A PNG as the host's image loading reads it; one that does not load fails the test.
inline atil_host::HostImage loadPng(const std::string& path) {
  atil_host::HostImage image;
  EXPECT_EQ(atil_host::loadHostImage({std::filesystem::path(path).wstring()}, image), atil_host::LoadStatus::kOk)
      << path;
  return image;
}

}  // namespace testsupport
