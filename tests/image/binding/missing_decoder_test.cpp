// Without the decoder library beside the plug-in code, the first call into it
// prints the failure hook's message and raises the delay-load exception at the
// calling site; the program goes on, and a later call tries again.
#include "arx/arx_test_hooks.h"
#include "image/mrsid_image.h"
#include "image/structured_guard.h"

#include <gtest/gtest.h>

namespace {

DWORD openCode(MrSIDImage& image) {
  try {
    image.open(L"/nonexistent/a.sid");
  } catch (const StructuredFailure& e) {
    return e.code();
  } catch (...) {
    return 1;
  }
  return 0;
}

TEST(MissingDecoder, RaisesModuleNotFoundAtTheCallingSiteEveryTime) {
  arx_test::setCommandLineEcho(false);
  MrSIDImage image;
  for (int attempt = 0; attempt < 2; ++attempt) {
    arx_test::clearCommandLine();
    EXPECT_EQ(openCode(image), 0xC06D007Eu);
    EXPECT_EQ(arx_test::commandLineLines(),
              (std::vector<std::wstring>{L"", L"Veltrane: Delay-load FAILED for liblti_dsdk.so (last error=126)"}));
    EXPECT_FALSE(image.isOpen());
  }
}

}  // namespace
