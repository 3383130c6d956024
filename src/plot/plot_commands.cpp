#include "plot/plot_commands.h"

#include <cwctype>
#include <initializer_list>

namespace {

struct PlotCommand {
  const wchar_t* name;  // the global name, upper case
  int backgroundBit;    // its "BACKGROUNDPLOT" bit
};

// Searched in this order.
constexpr PlotCommand kPlotCommands[] = {
    {L"PLOT", 1},       {L"PUBLISH", 2},      {L"PREVIEW", 1},
    {L"EXPORTPDF", 2},  {L"EXPORTDWF", 2},    {L"EXPORTDWFX", 2},
    {L"EXPORTLAYOUT", 1}, {L"PUBLISHCOLLECTION", 2}, {L"QUICKPUBLISH", 2},
};

bool sameIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

}  // namespace

int plotCommandBit(const wchar_t* globalName) {
  if (globalName == nullptr) return 0;
  const wchar_t* name = globalName[0] == L'-' ? globalName + 1 : globalName;
  for (const PlotCommand& command : kPlotCommands)
    if (sameIgnoringCase(name, command.name)) return command.backgroundBit;
  return 0;
}

bool isBackgroundPublishCommand(const wchar_t* globalName) {
  if (globalName == nullptr) return false;
  for (const wchar_t* publish : {L"PUBLISH", L"PUBLISHCOLLECTION", L"QUICKPUBLISH"})
    if (sameIgnoringCase(globalName, publish)) return true;
  return false;
}
