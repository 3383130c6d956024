// The temporary folder, file existence and deletion.
#include "io.h"
#include "os/file_access.h"
#include "os/library.h"
#include "os/os_test_hooks.h"
#include "os/process.h"
#include "os/temp_path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A scratch root for the temporary folder, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the generated name over the
    // X characters.
    char pattern[] = "/tmp/veltrane-os-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    os_test::setTempRoot(os::fromUtf8(root.string()));
    // Only the name is worked out here. The folder itself must not exist yet, since creating it is
    // the job of the first GetTempPathW call.
    expected = root / ("veltrane-" + std::to_string(geteuid()));
  }
  void TearDown() override {
    os_test::setTempRoot(L"");
    fs::remove_all(root);
  }
  std::wstring tempPath() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buffer);
    // On success n is the length without the terminator, and 0 means failure, which callers see as
    // an empty string.
    return n == 0 ? std::wstring() : std::wstring(buffer, n);
  }
  fs::path root;      // the scratch root
  fs::path expected;  // the private folder under it
};

TEST_F(TempFolderTest, CreatesAPrivateFolderEndingInTheSeparator) {
  std::wstring path = tempPath();
  EXPECT_EQ(path, os::fromUtf8(expected.string()) + L"/");
  struct stat info {};
  // lstat and not stat: a symbolic link to a folder would pass the directory check if it were
  // followed.
  ASSERT_EQ(lstat(expected.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(tempPath(), path) << "the second call finds the folder it made";
}

TEST_F(TempFolderTest, ShortBufferGetsTheSizeNeeded) {
  std::wstring path = tempPath();
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  // The two results count differently: success returns the length without the terminator, a short
  // buffer the size with it. A path of 30 characters therefore gives 31 here.
  EXPECT_EQ(GetTempPathW(4, small), path.size() + 1);
  EXPECT_EQ(small[0], L'x') << "nothing is copied";
}

TEST_F(TempFolderTest, RefusesAFolderOthersCouldReachOrRedirect) {
  struct Planted {
    const char* what;
    // The lambdas below capture nothing, which lets them convert to this plain function pointer;
    // root is passed in for the case that needs a second folder.
    void (*plant)(const fs::path& at, const fs::path& root);
  };
  const Planted cases[] = {
      {"link to elsewhere", [](const fs::path& at, const fs::path& root) {
         fs::create_directory(root / "elsewhere");
         // The target gets the very mode an acceptable folder has, so the refusal must come from
         // the link and not from what it points to.
         chmod((root / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(root / "elsewhere", at);
       }},
      {"group-writable folder", [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         // Set separately because the umask may strip the group bits when the folder is created.
         chmod(at.c_str(), 0770);
       }},
      {"plain file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; }},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(expected);
    // Removing the link at the expected path leaves its target behind, so the target is cleared on
    // its own.
    fs::remove_all(root / "elsewhere");
    c.plant(expected, root);
    wchar_t buffer[MAX_PATH];
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

TEST_F(TempFolderTest, AccessAndDeleteFiles) {
  fs::path file = root / "a.bmp";
  std::ofstream(file) << "bmp";
  std::wstring wide = os::fromUtf8(file.string());
  EXPECT_EQ(_waccess(wide.c_str(), 0), 0);
  // 6 is read (4) plus write (2), while 0 asks only whether the file exists.
  EXPECT_EQ(_waccess(wide.c_str(), 6), 0);
  std::wstring backslashed = wide;
  backslashed[backslashed.rfind(L'/')] = L'\\';
  EXPECT_EQ(_waccess(backslashed.c_str(), 0), 0) << "a backslash separates too";
  // 1 is none of the modes 0, 2, 4 and 6, so the call fails on its argument although the file is
  // there.
  EXPECT_EQ(_waccess(wide.c_str(), 1), -1);
  EXPECT_EQ(errno, EINVAL);

  EXPECT_EQ(DeleteFileW(wide.c_str()), TRUE);
  EXPECT_EQ(_waccess(wide.c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(DeleteFileW(wide.c_str()), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  std::wstring folder = os::fromUtf8(root.string());
  // The root is empty by now, so the refusal comes from its being a folder and not from any
  // contents.
  EXPECT_EQ(DeleteFileW(folder.c_str()), FALSE) << "folders are not files";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(root));
}

TEST(Process, IdIsThisProcess) { EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid())); }

}  // namespace
