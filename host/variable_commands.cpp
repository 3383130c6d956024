// SETVAR, and the directives GETVAR and WAIT.
#include "acutmem.h"
#include "arguments.h"
#include "acedads.h"
#include "message_loop.h"
#include "shell.h"

#include <cwchar>
#include <cwctype>

namespace host {

namespace {

// Works on its own copy, so the caller's word keeps its typed case for messages and parsing.
std::wstring upperWord(std::wstring word) {
  for (wchar_t& c : word) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return word;
}

// Ten significant digits without trailing zeros: 2.0 gives "2" and 1.0/3 gives "0.3333333333".
std::wstring number(double value) {
  wchar_t text[40];
  std::swprintf(text, 40, L"%.10g", value);
  return text;
}

// Reads the variable first, because its current type decides how the typed text is parsed; the new
// value is then sent back with that same type.
void setvar(const Invocation& invocation) {
  BuiltinCommand command(L"SETVAR", true);
  // More than three words are accepted, since the value is taken from the raw line and may contain
  // spaces.
  if (invocation.words.size() < 3) return command.cancel(L"SETVAR: expected a variable name and a value.");
  std::wstring name = upperWord(invocation.words[1]);
  std::wstring text = restAfterWords(invocation.line, 2);
  resbuf current{};
  if (acedGetVar(name.c_str(), &current) != RTNORM) return command.cancel(L"SETVAR: unknown variable " + name + L".");
  resbuf value{};
  value.restype = current.restype;
  bool parsed = false;
  switch (current.restype) {
    case RTSHORT:
      // The range is checked before narrowing to short; 40000 would otherwise wrap to -25536.
      if (auto v = parseInteger(text); v && *v >= -32768 && *v <= 32767) {
        value.resval.rint = static_cast<short>(*v);
        parsed = true;
      }
      break;
    case RTREAL:
      if (auto v = parseNumber(text)) {
        value.resval.rreal = *v;
        parsed = true;
      }
      break;
    case RTPOINT:
    case RT3DPOINT:
      // Only two coordinates are read; for a 3D point the third stays 0 from the zero-initialised
      // resbuf.
      if (auto v = parsePoint(text)) {
        value.resval.rpoint[0] = v->x;
        value.resval.rpoint[1] = v->y;
        parsed = true;
      }
      break;
    case RTSTR:
      // The string returned by acedGetVar belongs to the caller and only its type was needed, so
      // it is freed here.
      acutDelString(current.resval.rstring);
      // Borrows the buffer of text, which must stay alive and unchanged until acedSetVar returns
      // and must not be freed with acutDelString.
      value.resval.rstring = text.data();
      parsed = true;
      break;
    default:
      break;
  }
  // Also reached for a variable whose type has no case above, whatever text was typed.
  if (!parsed) return command.cancel(L"SETVAR: " + text + L" is not a value for " + name + L".");
  if (acedSetVar(name.c_str(), &value) != RTNORM) return command.fail(L"SETVAR: " + name + L" cannot be set to " + text + L".");
  command.ended();
}

void getvar(const Invocation& invocation) {
  if (invocation.words.size() != 2) return Shell::say(L"GETVAR: expected a variable name.");
  std::wstring name = upperWord(invocation.words[1]);
  resbuf value{};
  if (acedGetVar(name.c_str(), &value) != RTNORM) return Shell::say(L"GETVAR: " + name + L" cannot be read.");
  std::wstring shown;
  switch (value.restype) {
    case RTSHORT: shown = std::to_wstring(value.resval.rint); break;
    case RTLONG: shown = std::to_wstring(value.resval.rlong); break;
    case RTREAL: shown = number(value.resval.rreal); break;
    case RTPOINT: shown = number(value.resval.rpoint[0]) + L"," + number(value.resval.rpoint[1]); break;
    case RT3DPOINT:
      shown = number(value.resval.rpoint[0]) + L"," + number(value.resval.rpoint[1]) + L"," +
              number(value.resval.rpoint[2]);
      break;
    case RTSTR:
      shown = L"\"" + std::wstring(value.resval.rstring) + L"\"";
      // Freed only after the line above has copied the characters into shown.
      acutDelString(value.resval.rstring);
      break;
    default: shown = L"?"; break;
  }
  Shell::say(name + L" = " + shown);
}

// WAIT 500 runs the message loop for 500 ms, while WAIT IDLE 500 runs it until idle with 500 ms as
// the bound. The word IDLE is tested first because it would fail to parse as a number.
void wait(const Invocation& invocation) {
  const auto& w = invocation.words;
  if (w.size() >= 2 && upperWord(w[1]) == L"IDLE") {
    // Without a third word the bound is 10000 ms; a word that does not parse leaves it empty and
    // is rejected below.
    std::optional<long> bound = w.size() == 3 ? parseInteger(w[2]) : std::optional<long>(10000);
    if (w.size() > 3 || !bound || *bound < 0) return Shell::say(L"WAIT IDLE: expected an optional bound in ms.");
    if (!runMessageLoopUntilIdle(static_cast<std::uint64_t>(*bound)))
      Shell::say(L"WAIT IDLE: timers still armed after " + std::to_wstring(*bound) + L" ms.");
    return;
  }
  std::optional<long> ms = w.size() == 2 ? parseInteger(w[1]) : std::nullopt;
  if (!ms || *ms < 0) return Shell::say(L"WAIT: expected milliseconds or IDLE.");
  runMessageLoopFor(static_cast<std::uint64_t>(*ms));
}

}  // namespace

void addVariableCommands(std::map<std::wstring, void (*)(const Invocation&)>& commands,
                         std::map<std::wstring, void (*)(const Invocation&)>& directives) {
  commands[L"SETVAR"] = setvar;
  directives[L"GETVAR"] = getvar;
  directives[L"WAIT"] = wait;
}

}  // namespace host
