// The decoder library is bound at the first call into it, from the folder of
// the module that holds the plug-in code (here, this test program), and only then.
#include "image/mrsid_image.h"
#include "plugin/module_folder.h"
#include "sid_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

bool decoderLoaded() {
  void* handle = dlopen("liblti_dsdk.so", RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

std::filesystem::path loadedDecoderPath() {
  void* handle = dlopen("liblti_dsdk.so", RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return {};
  link_map* map = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &map);
  std::filesystem::path path = map ? map->l_name : "";
  dlclose(handle);
  return path;
}

// One test: the program starts without the decoder, so the order below is the point.
TEST(LazyBinding, BindsOnFirstUseFromTheModuleFolderOnceForAllThreads) {
  testsupport::TempDir dir;
  const std::wstring path = testsupport::writePatternSid(dir, "a.sid", 16, 16, 3);

  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(std::filesystem::path(moduleFolder), self.parent_path());

  // Loading the plug-in library itself does not bring the decoder in.
  void* plugin = dlopen(VELTRANE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  EXPECT_FALSE(decoderLoaded());
  dlclose(plugin);

  // Many threads make the first call at once; every one binds and opens.
  std::vector<std::thread> threads;
  std::atomic<int> opened{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      MrSIDImage image;
      try {
        if (image.open(path) && image.m_width == 16) ++opened;
      } catch (...) {
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(opened.load(), 8);
  ASSERT_TRUE(decoderLoaded());
  EXPECT_EQ(loadedDecoderPath().parent_path(), self.parent_path());
}

}  // namespace
