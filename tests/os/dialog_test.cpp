// The open-file dialog answered from the host's queue.
#include "os/dialog_answers.h"
#include "os/open_file_dialog.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// A request as the import command makes it, and a real file to pick.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers wait in a queue outside the fixture, so one left over from another test would be
    // handed to the first dialog call here.
    os_host::clearDialogAnswers();
    std::memset(&request, 0, sizeof request);
    std::memset(file, 0, sizeof file);
    request.lStructSize = sizeof request;
    // Labels and patterns alternate, each closed by a NUL. The last written \0 and the literal's
    // own terminator form the double NUL that ends the list, giving two pairs.
    request.lpstrFilter = L"MrSID Files (*.sid)\0*.sid\0All Files (*.*)\0*.*\0";
    request.nFilterIndex = 1;
    request.lpstrFile = file;
    // Counted in characters, not bytes, and it includes the terminator.
    request.nMaxFile = MAX_PATH;
    request.lpstrTitle = L"Select MrSID File";
    request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // dialog checks for it.
    std::ofstream(existing) << "msid";
  }
  void TearDown() override { os_host::clearDialogAnswers(); }
  OPENFILENAMEW request;                              // the dialog request
  wchar_t file[MAX_PATH];                             // its file buffer
  testsupport::TempDir folder;                          // private to this test: tests run in parallel
  // Built from folder, so it has to stay declared after it.
  std::string existing = folder.file("city.sid");       // a file that exists
};

TEST_F(DialogTest, NoAnswerQueuedIsACancel) {
  EXPECT_EQ(GetOpenFileNameW(&request), FALSE);
  // A cancel and a failure both return FALSE; only a zero extended error marks the cancel.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  os_test::DialogRecord shown = os_test::lastDialog();
  EXPECT_TRUE(shown.shown);
  EXPECT_EQ(shown.title, L"Select MrSID File");
  ASSERT_EQ(shown.filters.size(), 2u);
  EXPECT_EQ(shown.filters[0].first, L"MrSID Files (*.sid)");
  EXPECT_EQ(shown.filters[1].second, L"*.*");
  // The three request flags together: 0x1000 + 0x800 + 0x8.
  EXPECT_EQ(shown.flags, 0x1808u);
}

TEST_F(DialogTest, AnswersArriveInOrderWithOffsets) {
  std::wstring path(existing.begin(), existing.end());
  os_host::queueDialogAnswer(path);
  os_host::queueDialogCancel();
  ASSERT_EQ(GetOpenFileNameW(&request), TRUE);
  EXPECT_EQ(std::wstring(file), path);
  // Offsets count characters from the start of the buffer: in /tmp/d/city.sid the last slash is at
  // 6, so the name starts at 7.
  EXPECT_EQ(request.nFileOffset, path.rfind(L'/') + 1);
  EXPECT_EQ(std::wstring(file + request.nFileExtension), L"sid");
  EXPECT_EQ(GetOpenFileNameW(&request), FALSE) << "the second answer was a cancel";
  EXPECT_EQ(os_host::pendingDialogAnswers(), 0u);
}

TEST_F(DialogTest, MissingFileIsRefusedWhenItMustExist) {
  os_host::queueDialogAnswer(L"/nonexistent/x.sid");
  EXPECT_EQ(GetOpenFileNameW(&request), FALSE);
  EXPECT_EQ(os_test::lastDialog().refusedPath, L"/nonexistent/x.sid");
  request.Flags = 0;
  os_host::queueDialogAnswer(L"/nonexistent/x.sid");
  EXPECT_EQ(GetOpenFileNameW(&request), TRUE) << "without the flag any name is taken";
}

TEST_F(DialogTest, ErrorsOfTheRequestItself) {
  std::wstring path(existing.begin(), existing.end());
  // Too short even for city.sid, whose eight characters still need a terminator.
  request.nMaxFile = 8;
  os_host::queueDialogAnswer(path);
  EXPECT_EQ(GetOpenFileNameW(&request), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // The buffer is still too short here, so the structure size has to be checked before it.
  request.lStructSize = 8;
  EXPECT_EQ(GetOpenFileNameW(&request), FALSE);
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

}  // namespace
