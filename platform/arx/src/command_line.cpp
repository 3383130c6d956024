/*
 * Collects printed text into finished lines plus one unfinished line, and copies it to standard
 * output while echo is on. One shared instance takes the text, and the test functions at the end
 * read, clear and silence that same instance. The mutex is held for the whole of a call, and
 * readers get copies.
 */
#include "command_line.h"

#include "arx_test_hooks.h"
#include "wide_text.h"

#include <cstdio>

namespace arx_host {

void CommandLine::write(const std::wstring& text) {
  std::lock_guard lock(m_mutex);
  // A line may arrive in pieces: "ab" and then "c\nd" completes "abc" and leaves "d" as the
  // current text.
  for (wchar_t c : text) {
    if (c == L'\n') {
      m_lines.push_back(std::move(m_current));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      m_current.clear();
    } else {
      m_current += c;
    }
  }
  if (m_echo) {
    std::string bytes = widetext::toUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
}

std::vector<std::wstring> CommandLine::lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

std::wstring CommandLine::currentLine() const {
  std::lock_guard lock(m_mutex);
  return m_current;
}

void CommandLine::clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
  m_current.clear();
}

void CommandLine::setEcho(bool echo) {
  std::lock_guard lock(m_mutex);
  m_echo = echo;
}

CommandLine& commandLine() {
  static CommandLine instance;
  return instance;
}

}  // namespace arx_host

namespace arx_test {

std::vector<std::wstring> commandLineLines() {
  auto lines = arx_host::commandLine().lines();
  std::wstring current = arx_host::commandLine().currentLine();
  if (!current.empty()) lines.push_back(current);
  return lines;
}

void clearCommandLine() { arx_host::commandLine().clear(); }
void setCommandLineEcho(bool echo) { arx_host::commandLine().setEcho(echo); }

}  // namespace arx_test
