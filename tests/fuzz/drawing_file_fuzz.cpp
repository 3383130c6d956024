// Fuzzes the simulated host's drawing-file reader, which every end-to-end
// run relies on: the input becomes a drawing file that readDrawing reads.
// A drawing that reads must save, and what it saves must read again.
//
// The text "$DIR/" in the input stands for the target's private folder, which
// holds a 6 x 4 picture.bmp, so that seeds whose definitions were loaded when
// saved load it again.
#include "arx/host_drawing_file.h"
#include "atil/bmp_writer.h"
#include "inputs/input_file.h"
#include "temp_dir.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "drawing_file_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// The private folder (mode 0700) with the picture and the current input,
// removed at exit. Used by libFuzzer's one thread.
class Workspace {
 public:
  Workspace() {
    std::vector<std::uint8_t> rgba(6 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 11);
    if (!atil_host::writeBmp24((m_dir / "picture.bmp").wstring(), 6, 4, rgba.data())) fault("cannot write the picture");
  }
  std::wstring writeInput(const std::uint8_t* data, std::size_t size) const {
    std::filesystem::path path;
    if (!fuzzinput::writeInputFile(m_dir, "input.vdwg", data, size, path)) fault("cannot write the input");
    return path.wstring();
  }
  std::wstring savedPath() const { return (m_dir / "saved.vdwg").wstring(); }

 private:
  testsupport::TempDir m_folder;                       // private (mode 0700), removed with everything in it
  const std::filesystem::path& m_dir = m_folder.path();  // where the folder is
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace workspace;
  std::wstring error;
  std::unique_ptr<AcDbDatabase> drawing = arx_host::readDrawing(workspace.writeInput(data, size), error);
  if (!drawing) {
    if (error.empty()) fault("a drawing that does not read gives no reason");
    return 0;
  }
  if (!arx_host::saveDrawing(drawing.get(), workspace.savedPath(), error))
    fault("a drawing that read does not save: " + narrow(error));
  drawing.reset();
  if (!arx_host::readDrawing(workspace.savedPath(), error))
    fault("a drawing saved from one that read does not read: " + narrow(error));
  return 0;
}
