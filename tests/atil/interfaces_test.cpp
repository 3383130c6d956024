// Codecs seen through the host's base interfaces: the test codec (written
// like a plug-in's) and the host's built-in codecs.
#include "atil/atil.h"
#include "atil/bmp_writer.h"
#include "atil_fixture.h"
#include "test_codec.h"

#include "wide_text.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace atiltest {
namespace {

using InterfacesTest = AtilFixture;

// A provider as a host image definition would be one. Thread-safety: immutable.
class NamedImage final : public Atil::FileSpecifierProvider {
 public:
  explicit NamedImage(std::wstring path) : m_file(std::move(path)) {}
  // Returns a reference into this object, which must therefore live at least as long as the caller
  // uses it.
  const Atil::FileSpecifier& fileSpecifier() const override { return m_file; }

 private:
  Atil::FileSpecifier m_file;  // the image's file
};

// Reads any of a codec's text queries through a member pointer. The call is still virtual, so a
// pointer to the base class's description runs the override of the codec passed in.
std::string text(void (Atil::ImageFormatCodec::*query)(Atil::StringBuffer&) const, const Atil::ImageFormatCodec& codec) {
  Atil::StringBuffer buffer;
  (codec.*query)(buffer);
  return buffer.toUtf8();
}

TEST_F(InterfacesTest, HostDrivesAPlugInCodecThroughTheBaseInterfaces) {
  ASSERT_TRUE(writeTestImage(m_dir.file("wide.tst"), 5, 3, 32));
  TestCodec testCodec;
  // Everything below goes through this reference, so the test uses just what a host can reach.
  Atil::ImageFormatCodec& codec = testCodec;

  Atil::StringBuffer name;
  codec.formatName(name);
  EXPECT_EQ(name.text(), u"TestFormat");
  EXPECT_EQ(name.sizeInBytes(), 22u);  // ten characters and the NUL, two bytes each
  // With no header bytes to look at, the codec has to open the file and read them itself.
  EXPECT_EQ(codec.recognise(Atil::FileSpecifier(m_dir.wfile("wide.tst")), nullptr, 0), Atil::kRecognised);
  EXPECT_EQ(codec.open(nullptr), nullptr);
  EXPECT_EQ(codec.openFromProvider(nullptr), nullptr);

  NamedImage image(m_dir.wfile("wide.tst"));
  std::unique_ptr<Atil::ReadImageFileInterface> file = codec.openFromProvider(&image);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->codec(), &codec);
  Atil::FileSpecifier copy;
  // The call fills the caller's object and returns that same object, so the addresses must match.
  EXPECT_EQ(&file->copyFileSpecifier(copy), &copy);
  EXPECT_EQ(copy, image.fileSpecifier());
  // The format has one frame, at index 0; any other index gives null and not an exception.
  EXPECT_EQ(file->frame(1), nullptr);

  std::unique_ptr<Atil::ReadImageFileFrameInterface> frame = file->frame(0);
  ASSERT_NE(frame, nullptr);
  std::int32_t height = 0, width = 0, status = 0;
  frame->sizeAndStatus(height, width, status);
  EXPECT_EQ(height, 3);  // height first
  EXPECT_EQ(width, 5);
  EXPECT_EQ(status, Atil::kSizeKnown);

  std::unique_ptr<Atil::RowIteratorInterface> rows = frame->rowIterator();
  ASSERT_NE(rows, nullptr);
  // One file, one frame and one iterator are alive at this point, which gives the later check for
  // none something to prove.
  EXPECT_EQ(atil_test::liveObjects(), (atil_test::LiveObjects{1, 1, 1}));
  // Five pixels of four bytes, so 20 bytes. A buffer smaller than the row would be left unfilled.
  Atil::RowBuffer row(rows->rowSize());
  // The iterator starts on row 0, so a single step puts it on row 1.
  ASSERT_TRUE(rows->advance());
  rows->copyRow(&row);
  // Byte 9 is channel 1 of pixel 2. It is 14 + 13 + 61 = 88 in row 1, and 75 in row 0 after the
  // rewind, so the two copies cannot be mistaken for each other.
  EXPECT_EQ(row.bytes()[4 * 2 + 1], testPixel(2, 1, 1, 32));
  EXPECT_EQ(rows->rewind(), 0);
  rows->copyRow(&row);
  EXPECT_EQ(row.bytes()[4 * 2 + 1], testPixel(2, 0, 1, 32));

  // Destroyed through the base destructors, in any order the host likes.
  file.reset();
  // The file is already gone here, ahead of the iterator and frame that came from it. Neither may
  // depend on it while being destroyed.
  rows.reset();
  frame.reset();
  EXPECT_EQ(atil_test::liveObjects(), kNoneAlive);
}

TEST_F(InterfacesTest, BuiltInCodecsDescribeThemselves) {
  Atil::ImageFormatCodec* bmp = atil_test::builtInCodec("BMP");
  Atil::ImageFormatCodec* png = atil_test::builtInCodec("PNG");
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(text(&Atil::ImageFormatCodec::description, *png), "Portable Network Graphics");

  ASSERT_EQ(bmp->extensionCount(), 2);
  Atil::StringBuffer extension;
  // Indexes start at 0, so 1 is the last of two. An index equal to the count leaves the caller's
  // buffer without text.
  bmp->extension(1, extension);
  EXPECT_EQ(extension.toUtf8(), "dib");
  Atil::StringBuffer untouched;
  bmp->extension(2, untouched);
  EXPECT_FALSE(untouched.hasText());

  // Case does not matter, and only the last part of the path counts: a dot in a folder name
  // neither hides the extension nor stands in for one.
  EXPECT_TRUE(bmp->isFileNameAccepted(Atil::FileSpecifier(L"/a.b/Tile.BMP")));
  EXPECT_FALSE(bmp->isFileNameAccepted(Atil::FileSpecifier(L"/a.bmp/tile")));
  EXPECT_FALSE(png->isFileNameAccepted(Atil::FileSpecifier(L"tile.bmp")));
  EXPECT_TRUE(png->isExtensionSupported("PnG"));
  // The whole extension has to match, so a leading part of it is refused, as is null.
  EXPECT_FALSE(png->isExtensionSupported("pn"));
  EXPECT_FALSE(png->isExtensionSupported(nullptr));
}

TEST_F(InterfacesTest, BuiltInOpenReportsWhyItFailed) {
  Atil::ImageFormatCodec* bmp = atil_test::builtInCodec("BMP");
  ASSERT_NE(bmp, nullptr);
  // Two rows of four pixels at four bytes each.
  std::vector<std::uint8_t> rgba(4 * 4 * 2, 200);
  ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile("ok.bmp"), 4, 2, rgba.data()));
  ASSERT_TRUE(atil_host::writeBmp24(m_dir.wfile("cut.bmp"), 4, 2, rgba.data()));
  // With the usual 54 bytes of headers, two rows of 12 bytes make 78. Cutting at 60 keeps the
  // headers whole and loses pixel data, so the file is known as a bitmap and then found truncated.
  std::filesystem::resize_file(m_dir.path() / "cut.bmp", 60);
  std::ofstream(m_dir.file("text.bmp")) << "not a bitmap at all, but long enough to hold the headers of one";

  // Codes: 0 none, 1 no path, 2 unreadable, 3 not this format, 4 truncated.
  const struct {
    std::wstring path;
    std::int32_t error;
  } cases[] = {{m_dir.wfile("ok.bmp"), 0},
               {m_dir.wfile("cut.bmp"), 4},
               {m_dir.wfile("text.bmp"), 3},
               {m_dir.wfile("missing.bmp"), 2},
               {L"", 1}};
  for (const auto& c : cases) {
    Atil::FileSpecifier file(c.path);
    std::unique_ptr<Atil::ReadImageFileInterface> opened = bmp->openForPreview(&file);
    // A file comes back exactly when the code is 0. The code is read straight after each open
    // because the codec object is shared by all the cases.
    EXPECT_EQ(opened != nullptr, c.error == 0) << widetext::toUtf8(c.path);
    EXPECT_EQ(bmp->lastError(), c.error) << widetext::toUtf8(c.path);
    if (opened != nullptr) {
      EXPECT_EQ(opened->codec(), bmp);
      EXPECT_EQ(opened->frame(1), nullptr);
    }
  }
  EXPECT_EQ(bmp->open(nullptr), nullptr);
  // A null specifier counts as having no path, like the empty one above.
  EXPECT_EQ(bmp->lastError(), 1);
}

}  // namespace
}  // namespace atiltest
