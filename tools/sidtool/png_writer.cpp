/*
 * Encodes rows through libpng and turns its errors into ToolError. The constructor opens the file
 * and writes the header, writeRow adds rows, and finish completes the file. On an error, onError
 * stores the text in the shared State and jumps back to the setjmp of the method that is running,
 * so each method sets its own before calling libpng.
 */
#include "png_writer.h"

#include "tool_error.h"
#include "wide_text.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace sidtool {

struct PngWriter::State {
  std::FILE* file = nullptr;           // the open output
  png_structp png = nullptr;           // libpng's writer
  png_infop info = nullptr;            // its header info
  char message[256] = "PNG error";     // libpng's last error text
};

namespace {

void onError(png_structp png, png_const_charp text) {
  auto* message = static_cast<char*>(png_get_error_ptr(png));
  // The 256 must match the size of State::message; longer texts are cut.
  std::snprintf(message, 256, "%s", text);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

PngWriter::PngWriter(const std::string& path, std::uint32_t width, std::uint32_t height, int channels)
    : m_path(path), m_state(std::make_unique<State>()) {
  State& s = *m_state;
  s.file = widetext::openFile(path, "wb");
  if (s.file == nullptr) throw ToolError("cannot create " + path + ": " + std::strerror(errno));
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s.message, onError, onWarning);
  if (s.png != nullptr) s.info = png_create_info_struct(s.png);
  // Covers both failures, since info stays null when png could not be created.
  if (s.info == nullptr) throw ToolError("cannot start a PNG writer");
  // Indexed by channels - 1, so channels must be 1 to 4.
  static const int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                    PNG_COLOR_TYPE_RGB_ALPHA};
  if (setjmp(png_jmpbuf(s.png))) throw ToolError("cannot write " + path + ": " + s.message);
  png_init_io(s.png, s.file);
  png_set_IHDR(s.png, s.info, width, height, 8, kColorTypes[channels - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
}

PngWriter::~PngWriter() {
  State& s = *m_state;
  if (s.png != nullptr) png_destroy_write_struct(&s.png, s.info != nullptr ? &s.info : nullptr);
  if (s.file != nullptr) std::fclose(s.file);
  // Removed only after closing, since Windows normally refuses to delete an open file.
  if (!m_finished) std::remove(m_path.c_str());
}

void PngWriter::writeRow(const std::uint8_t* row) {
  State& s = *m_state;
  if (setjmp(png_jmpbuf(s.png))) throw ToolError("cannot write " + m_path + ": " + s.message);
  png_write_row(s.png, row);
}

void PngWriter::finish() {
  State& s = *m_state;
  if (setjmp(png_jmpbuf(s.png))) throw ToolError("cannot write " + m_path + ": " + s.message);
  png_write_end(s.png, nullptr);
  std::FILE* file = s.file;
  // Cleared before fclose, so the destructor cannot close the file again if that fails.
  s.file = nullptr;
  if (std::fclose(file) != 0) throw ToolError("cannot write " + m_path + ": " + std::strerror(errno));
  m_finished = true;
}

}  // namespace sidtool
