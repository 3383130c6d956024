// DECODERFAULT OPEN|DECODE count AV|code file: the decoder stand-in loaded
// by the plug-in faults inside itself at the next `count` opens or decodes
// of the file, by an access violation or by an exception of that code.
// DECODERHOLD ON|OFF: while on, the decoder's reads wait before they decode,
// so that a script sees what is shown while a decode is under way, however
// fast or slow the machine. Test directives: scripts use them to see what
// the plug-in makes of a damaged or hostile file, or of a slow one. The
// decoder is the one beside a loaded application.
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

// A test hook of the decoder already loaded from an application's folder, or null.
void* loadedDecoderHook(const char* name) {
  for (const std::wstring& application : arx_host::loadedApplications()) {
#ifdef _WIN32
    const std::filesystem::path library = std::filesystem::path(application).parent_path() / L"lti_dsdk.dll";
    HMODULE handle = GetModuleHandleW(library.c_str());  // no reference taken: the plug-in's keeps it loaded
    if (handle == nullptr) continue;
    void* hook = reinterpret_cast<void*>(GetProcAddress(handle, name));
#else
    const std::filesystem::path library = std::filesystem::path(application).parent_path() / "liblti_dsdk.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) continue;
    void* hook = dlsym(handle, name);
    dlclose(handle);  // the plug-in's own reference keeps it loaded
#endif
    if (hook != nullptr) return hook;
  }
  return nullptr;
}

using FaultNext = int (*)(int, const wchar_t*, int, int, std::uint32_t);
using HoldReads = void (*)(int);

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
  const auto hook = reinterpret_cast<FaultNext>(loadedDecoderHook("lti_test_fault_next"));
  if (hook == nullptr) return Shell::say(L"DECODERFAULT: no application has loaded the decoder.");
  const std::wstring file = pathAfterWords(invocation.line, 4);
  if (hook(site == L"OPEN", file.c_str(), static_cast<int>(count), kind == L"AV", static_cast<std::uint32_t>(code)) == 0)
    return Shell::say(L"DECODERFAULT: no such file: " + file);
}

void decoderHold(const Invocation& invocation) {
  const std::wstring state = invocation.words.size() == 2 ? upperCase(invocation.words[1]) : L"";
  if (state != L"ON" && state != L"OFF") return Shell::say(L"DECODERHOLD: expected ON or OFF.");
  const auto hook = reinterpret_cast<HoldReads>(loadedDecoderHook("lti_test_hold_reads"));
  if (hook == nullptr) return Shell::say(L"DECODERHOLD: no application has loaded the decoder.");
  hook(state == L"ON" ? 1 : 0);
}

}  // namespace

void addDecoderFaultCommands(std::map<std::wstring, void (*)(const Invocation&)>& directives) {
  directives[L"DECODERFAULT"] = decoderFault;
  directives[L"DECODERHOLD"] = decoderHold;
}

}  // namespace host
