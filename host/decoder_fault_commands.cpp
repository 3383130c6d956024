// DECODERFAULT OPEN|DECODE count AV|code file: the decoder stand-in loaded
// by the plug-in faults inside itself at the next `count` opens or decodes
// of the file, by an access violation or by an exception of that code. A
// test directive: scripts use it to see what the plug-in makes of a damaged
// or hostile file. The decoder is the one beside a loaded application.
#include "arguments.h"
#include "arx/host_applications.h"
#include "plot_options.h"
#include "shell.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>

namespace host {
namespace {

using FaultNext = int (*)(int, const wchar_t*, int, int, std::uint32_t);

// The hook of a decoder already loaded from an application's folder, or null.
FaultNext loadedDecoderHook() {
  for (const std::wstring& application : arx_host::loadedApplications()) {
#ifdef _WIN32
    const std::filesystem::path library = std::filesystem::path(application).parent_path() / L"lti_dsdk.dll";
    HMODULE handle = GetModuleHandleW(library.c_str());  // no reference taken: the plug-in's keeps it loaded
    if (handle == nullptr) continue;
    auto* hook = reinterpret_cast<FaultNext>(reinterpret_cast<void*>(GetProcAddress(handle, "lti_test_fault_next")));
#else
    const std::filesystem::path library = std::filesystem::path(application).parent_path() / "liblti_dsdk.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) continue;
    auto* hook = reinterpret_cast<FaultNext>(dlsym(handle, "lti_test_fault_next"));
    dlclose(handle);  // the plug-in's own reference keeps it loaded
#endif
    if (hook != nullptr) return hook;
  }
  return nullptr;
}

void decoderFault(const Invocation& invocation) {
  const auto& w = invocation.words;
  const std::wstring site = w.size() >= 5 ? upperCase(w[1]) : L"";
  const long count = w.size() >= 5 ? parseInteger(w[2]).value_or(-1) : -1;
  const std::wstring kind = w.size() >= 5 ? upperCase(w[3]) : L"";
  wchar_t* end = nullptr;
  const unsigned long code = kind == L"AV" ? 0 : std::wcstoul(kind.c_str(), &end, 0);
  const bool codeOk = kind == L"AV" || (end != nullptr && *end == L'\0' && code != 0 && code <= 0xFFFFFFFFul);
  if ((site != L"OPEN" && site != L"DECODE") || count < 0 || count > 1000000 || !codeOk)
    return Shell::say(L"DECODERFAULT: expected OPEN or DECODE, a count, AV or an exception code, and a file.");
  const FaultNext hook = loadedDecoderHook();
  if (hook == nullptr) return Shell::say(L"DECODERFAULT: no application has loaded the decoder.");
  const std::wstring file = pathAfterWords(invocation.line, 4);
  if (hook(site == L"OPEN", file.c_str(), static_cast<int>(count), kind == L"AV", static_cast<std::uint32_t>(code)) == 0)
    return Shell::say(L"DECODERFAULT: no such file: " + file);
}

}  // namespace

void addDecoderFaultCommands(std::map<std::wstring, void (*)(const Invocation&)>& directives) {
  directives[L"DECODERFAULT"] = decoderFault;
}

}  // namespace host
