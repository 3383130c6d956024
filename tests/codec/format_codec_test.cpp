// The codec as the host's imaging library sees it: its answers, recognition,
// opening of .sid and .sidv files, and the frame each presents.
#include "atil/file_specifier_provider.h"
#include "atil/string_buffer.h"
#include "codec/format_codec.h"
#include "codec/frame_geometry.h"
#include "codec/read_image_file.h"
#include "image/mrsid_image.h"
#include "lti/lti_test_hooks.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using testsupport::TempDir;

std::string text(const Atil::StringBuffer& s) { return s.toUtf8(); }

TEST(FormatCodec, AnswersTheHostsQueries) {
  MrSIDFormatCodec codec;
  Atil::ImageFormatCodec& host = codec;
  // The slots start at -1, a value the codec is not expected to give, so an answer it fails to
  // write cannot pass for a 0 or a 1.
  std::int32_t modes[5] = {-1, -1, -1, -1, -1};
  host.accessModes(modes[0], modes[1], modes[2], modes[3], modes[4]);
  EXPECT_EQ(std::vector<std::int32_t>(modes, modes + 5), (std::vector<std::int32_t>{1, 0, 0, 0, 1}));
  std::int32_t readable = -1, writable = -1;
  host.dataModelMasks(readable, writable);
  EXPECT_EQ(readable, 7);
  EXPECT_EQ(writable, 0);
  EXPECT_EQ(host.maxFrameCount(), 1);
  EXPECT_TRUE(host.supportsInterfaceVersion(1));
  EXPECT_FALSE(host.supportsInterfaceVersion(2));
  EXPECT_EQ(host.extensionCount(), 2);

  Atil::StringBuffer s;
  host.extension(0, s);
  EXPECT_EQ(text(s), "sid");
  host.extension(1, s);
  EXPECT_EQ(text(s), "sidv");
  // A fresh buffer is needed here: `s` still holds "sidv" from index 1, so it could not show that
  // an index past the last extension writes nothing.
  Atil::StringBuffer untouched;
  host.extension(2, untouched);
  EXPECT_FALSE(untouched.hasText());
  host.formatName(s);
  EXPECT_EQ(text(s), "MrSID");
  EXPECT_EQ(s.sizeInBytes(), 12u);  // five UTF-16 units and the NUL
  EXPECT_EQ(s.encoding(), 2);
  host.description(s);
  EXPECT_EQ(text(s), "LizardTech MrSID Raster Image");
  host.vendorCredit(s);
  EXPECT_EQ(text(s), "MrSID SDK (c) LizardTech/Extensis");

  for (const char* yes : {"sid", "SIDV", "Sid"}) EXPECT_TRUE(host.isExtensionSupported(yes)) << yes;
  // "si" and "sidvv" catch a comparison that stops at the shorter of the two strings.
  for (const char* no : {"si", "sidvv", "png", ""}) EXPECT_FALSE(host.isExtensionSupported(no)) << no;
  EXPECT_FALSE(host.isExtensionSupported(nullptr));
  for (const wchar_t* yes : {L"/a/b.sid", L"/a/b.SIDV", L"x.Sid"})
    EXPECT_TRUE(host.isFileNameAccepted(Atil::FileSpecifier(yes)));
  // Only an extension at the very end of the name counts: not one on a directory, nor one followed
  // by another extension.
  for (const wchar_t* no : {L"/a.sid/b", L"b.sid.png", L"b", L""})
    EXPECT_FALSE(host.isFileNameAccepted(Atil::FileSpecifier(no)));
}

class CodecFiles : public ::testing::Test {
 protected:
  void TearDown() override { lti_test::resetFailures(); }
  std::wstring writeText(const std::string& name, const std::string& content) {
    // The stream is a temporary, destroyed at the end of this statement, so the content is flushed
    // and the file closed before its path is returned.
    std::ofstream(dir.file(name), std::ios::binary) << content;
    return dir.wfile(name);
  }
  // `numbers` is the corner x and y, the width and height, and the magnification; version 2 adds a
  // sixth number, the scale of the presented frame.
  std::wstring viewOf(const std::string& name, const std::wstring& sid, const std::string& numbers, int version = 1) {
    // Narrows character by character, which keeps the path intact only while it is plain ASCII.
    std::string sidUtf8(sid.begin(), sid.end());
    return writeText(name, "MRSIDVIEW " + std::to_string(version) + "\n" + sidUtf8 + "\n" + numbers + "\n");
  }
  std::int32_t recognise(const std::wstring& path) {
    // No header hint is given, so the answer has to come from the name and from the file itself.
    return codec.recognise(Atil::FileSpecifier(path), nullptr, 0);
  }

  TempDir dir;
  MrSIDFormatCodec codec;
};

TEST_F(CodecFiles, RecognisesByContentNotByDecoder) {
  const std::wstring sid = testsupport::writePatternSid(dir, "a.sid", 40, 30, 3);
  EXPECT_EQ(recognise(sid), 0);
  // The right extension but not the letters m, s, i, d.
  EXPECT_EQ(recognise(writeText("fake.sid", "GIF89a....")), 2);
  // A file too short to hold the letters falls back to the decoder, which refuses it.
  EXPECT_EQ(recognise(writeText("short.sid", "ms")), 2);
  EXPECT_EQ(recognise(dir.wfile("missing.sid")), 2);
  // A view that parses is recognised without opening its image; one that does not is not.
  EXPECT_EQ(recognise(viewOf("v.sidv", L"/nowhere/x.sid", "0 0 10 10 1")), 0);
  // Apart from the version, these lines have the shape of the accepted view above, so the refusal
  // rests on the 9.
  EXPECT_EQ(recognise(writeText("bad.sidv", "MRSIDVIEW 9\n/x.sid\n0 0 1 1 1\n")), 2);
  // A MrSID file under another name is not considered.
  std::filesystem::copy_file(dir.file("a.sid"), dir.file("a.png"));
  // The bytes are those of a.sid, which was recognised above, so the name alone decides here.
  EXPECT_EQ(recognise(dir.wfile("a.png")), 2);
}

TEST_F(CodecFiles, OpensSidFilesAndViewsThatLieOnTheImage) {
  const std::wstring sid = testsupport::writePatternSid(dir, "a.sid", 1000, 600, 3);
  // Expected sizes follow from the 1000 x 600 image. The scaled view gives 1000 * 0.25 = 250 by
  // 500 * 0.25 = 125. The clipped view asks for columns 900 to 1199, of which 900 to 999 exist,
  // leaving 100. Corner x = 1000 is one past the last column, so nothing is left to show and the
  // open is refused.
  struct Case {
    const char* name;
    std::wstring path;
    bool opens;
    int32_t width, height;  // presented frame
  } cases[] = {
      {"sid", sid, true, 1000, 600},
      {"viewScaled", viewOf("s.sidv", sid, "0 0 1000 500 0.25 0.25", 2), true, 250, 125},
      {"viewClippedAtTheRight", viewOf("c.sidv", sid, "900 0 300 100 1"), true, 100, 100},
      {"viewCornerOffTheImage", viewOf("off.sidv", sid, "1000 0 10 10 1"), false, 0, 0},
      {"viewOfMissingImage", viewOf("m.sidv", dir.wfile("none.sid"), "0 0 10 10 1"), false, 0, 0},
      {"unparsableView", writeText("u.sidv", "nonsense"), false, 0, 0},
      {"notAnImage", writeText("n.sid", "msid but not really"), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Atil::FileSpecifier spec(c.path);
    std::unique_ptr<Atil::ReadImageFileInterface> file = codec.open(&spec);
    ASSERT_EQ(file != nullptr, c.opens);
    if (!file) continue;
    EXPECT_EQ(file->codec(), &codec);
    EXPECT_EQ(file->fileSpecifier(), spec);
    EXPECT_EQ(file->frameCount(), 1);
    EXPECT_EQ(file->frame(1), nullptr);
    std::unique_ptr<Atil::ReadImageFileFrameInterface> frame = file->frame(0);
    ASSERT_NE(frame, nullptr);
    std::int32_t h = 0, w = 0, status = 0;
    // Height comes before width in this call; swapped arguments would still compile.
    frame->sizeAndStatus(h, w, status);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(frame->dataModelKind(), 1);
    EXPECT_EQ(frame->bitsPerPixel(), 32);
  }
  EXPECT_EQ(codec.open(nullptr), nullptr);
  EXPECT_EQ(codec.openFromProvider(nullptr), nullptr);
}

TEST_F(CodecFiles, GreyImagesPresentEightBitFrames) {
  // The last argument is 2 here and 3 in this file's other images; the frame then has a single
  // channel of eight bits instead of 32-bit pixels.
  const Atil::FileSpecifier spec(testsupport::writePatternSid(dir, "g.sid", 10, 10, 2));
  auto file = codec.open(&spec);
  ASSERT_NE(file, nullptr);
  auto frame = file->frame(0);
  EXPECT_EQ(frame->dataModelKind(), 3);
  EXPECT_EQ(frame->colorChannelCount(), 1);
  EXPECT_EQ(frame->bitsPerPixel(), 8);
}

TEST_F(CodecFiles, FileClosesItsImageWhenTheHostDestroysIt) {
  const Atil::FileSpecifier spec(testsupport::writePatternSid(dir, "a.sid", 10, 10, 3));
  auto file = codec.open(&spec);
  // The count is not tied to this file object, so the check for exactly 1 needs every other reader
  // to be closed. It also gives the later 0 its meaning: the reader was open and destroying the
  // file closed it.
  ASSERT_EQ(lti_test::liveReaders(), 1);
  file.reset();
  EXPECT_EQ(lti_test::liveReaders(), 0);
}

// Windows-style names: every '/' of a path written as '\'.
std::wstring backslashed(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

TEST(CodecPaths, BackslashesSeparateSidAndViewPathsAsTheHostsOwnLoadingDoes) {
  TempDir dir;
  const std::wstring sid = testsupport::writePatternSid(dir, "a.sid", 40, 30, 3);
  const std::string sidText = dir.file("a.sid");
  std::string sidBackslashed = sidText;
  std::replace(sidBackslashed.begin(), sidBackslashed.end(), '/', '\\');
  // The path inside the view is backslashed too, so the loop below covers a converted outer path,
  // a converted inner path, and both together. On a POSIX system a backslash is an ordinary
  // character in a name, so an unconverted path would not find the file.
  std::ofstream(dir.file("v.sidv"), std::ios::binary) << "MRSIDVIEW 2\n" << sidBackslashed << "\n2 3 20 10 1 1\n";

  MrSIDFormatCodec codec;
  for (const std::wstring& path : {backslashed(sid), backslashed(dir.wfile("v.sidv")), dir.wfile("v.sidv")}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    const Atil::FileSpecifier spec(path);
    EXPECT_EQ(codec.recognise(spec, nullptr, 0), Atil::kRecognised);
    auto file = codec.open(&spec);
    ASSERT_NE(file, nullptr);
    std::int32_t height = 0, width = 0;
    file->frame(0)->size(height, width);
    EXPECT_GT(height, 0);
  }
  // Opening the image directly shows that it accepts backslashes without the codec in front of it.
  MrSIDImage image;
  EXPECT_TRUE(image.open(backslashed(sid)));
}

// Runs `action` and fails the test, instead of hanging it, when the action
// blocks on the FIFO at `fifo`: after a grace period a writer is opened to
// release the blocked reader.
bool blocksOnFifo(const std::string& fifo, const std::function<void()>& action) {
  // Guards `finished` and `released` while both threads run.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false, released = false;
  std::thread watcher([&] {
    std::unique_lock lock(mutex);
    // Returns true as soon as the action finishes, so a quick action ends the watcher with
    // `released` still false.
    if (done.wait_for(lock, std::chrono::seconds(3), [&] { return finished; })) return;
    while (!finished) {
      // The lock is dropped around the open so that the action's thread can set `finished`
      // meanwhile.
      lock.unlock();
      // With O_NONBLOCK, opening a FIFO for writing fails while nobody has it open for reading. A
      // valid descriptor therefore proves that the action is holding the FIFO, and closing it
      // again gives the reader end of file.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      lock.lock();
      if (fd >= 0) {
        released = true;
        ::close(fd);
      }
      // Tries again every 50 ms, since the action may open the FIFO later or more than once.
      done.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished; });
    }
  });
  // The action must not let an exception escape: unwinding past a thread that has not been joined
  // terminates the program.
  action();
  {
    // Setting the flag under the mutex keeps the notification from falling between the watcher's
    // check and its sleep, which would cost the rest of the wait.
    std::lock_guard lock(mutex);
    finished = true;
  }
  done.notify_all();
  watcher.join();
  // Read without the lock, which is fine after the join.
  return released;
}

TEST(CodecPaths, FifosAndOtherSpecialFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  MrSIDFormatCodec codec;
  for (const char* name : {"pipe.sid", "pipe.sidv"}) {
    SCOPED_TRACE(name);
    const std::string fifo = dir.file(name);
    // The owner needs write permission as well, or the watcher could not open the FIFO to release
    // a blocked reader.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Atil::FileSpecifier spec(dir.wfile(name));
    EXPECT_FALSE(blocksOnFifo(fifo, [&] { EXPECT_EQ(codec.recognise(spec, nullptr, 0), Atil::kNotRecognised); }));
    EXPECT_FALSE(blocksOnFifo(fifo, [&] { EXPECT_EQ(codec.open(&spec), nullptr); }));
    // The image reports the refusal by throwing, where the codec's open answers null.
    EXPECT_FALSE(blocksOnFifo(fifo, [&] {
      MrSIDImage image;
      EXPECT_THROW(image.open(dir.wfile(name)), std::runtime_error);
    }));
  }
  // A view whose .sid path names a FIFO.
  const std::string fifo = dir.file("pipe.sid");
  // The view itself is a regular file and pipe.sid was made in the loop above, so the refusal has
  // to come from checking the path the view names.
  std::ofstream(dir.file("v.sidv"), std::ios::binary) << "MRSIDVIEW 1\n" << fifo << "\n0 0 10 10 1\n";
  const Atil::FileSpecifier view(dir.wfile("v.sidv"));
  EXPECT_FALSE(blocksOnFifo(fifo, [&] { EXPECT_EQ(codec.open(&view), nullptr); }));
}

// An image size, then the frame size and magnification expected for it.
struct BudgetCase {
  int32_t width, height;
  int32_t dispW, dispH;
  double mag;
};

TEST(FrameGeometry, KeepsTheHostsCopyWithinTheBudget) {
  // Here s = sqrt(2^28 / (width * height)), and the expected magnification is the largest power of
  // two not above s. For 20000 x 20000, s = 0.819 gives 0.5 and a 10000 x 10000 frame. Half pixels
  // are dropped: 1000000 / 128 = 7812.5 becomes 7812.
  const BudgetCase cases[] = {
      {20000, 20000, 10000, 10000, 0.5},      // s = 0.819
      {16384, 16384, 16384, 16384, 1.0},      // exactly 2^28 pixels
      {16384, 16385, 8192, 8192, 0.5},        // one row more
      {100000, 100000, 12500, 12500, 0.125},  // s = 0.164
      {400000, 400000, 12500, 12500, 0.03125},  // s = 0.041: below 1/16, on to 1/32
      {2000000, 1000000, 15625, 7812, 1.0 / 128}, // s = 0.0116
      {40000, 20000, 20000, 10000, 0.5},      // s = 0.579
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const FramePresentation p = imageFramePresentation(c.width, c.height);
    EXPECT_EQ(p.dispW, c.dispW);
    EXPECT_EQ(p.dispH, c.dispH);
    // Exact comparison of doubles works because powers of two are represented exactly.
    EXPECT_EQ(p.mag, c.mag);
    // Widened before multiplying, so that a frame far over the budget fails the check instead of
    // overflowing 32 bits.
    EXPECT_LE(static_cast<std::int64_t>(p.dispW) * p.dispH, kFramePixelBudget);
  }
}

}  // namespace
