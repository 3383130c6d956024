/*
 * Reduces a command name to bare upper case and looks it up in a fixed table; a name not found
 * there counts as one that does more than change the view.
 */
#include "session/view_commands.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string>

namespace {

constexpr std::array<std::wstring_view, 10> kViewCommands = {
    L"ZOOM", L"PAN", L"RTZOOM", L"RTPAN", L"REDRAW", L"REDRAWALL", L"REGEN", L"REGENALL", L"MSPACE", L"PSPACE"};

}  // namespace

bool changesViewOnly(std::wstring_view commandName) {
  // Prefixes go in any number and order: "'_zoom" becomes "zoom".
  while (!commandName.empty() &&
         (commandName.front() == L'\'' || commandName.front() == L'_' || commandName.front() == L'-'))
    commandName.remove_prefix(1);
  std::wstring upper(commandName);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); });
  return std::find(kViewCommands.begin(), kViewCommands.end(), upper) != kViewCommands.end();
}
