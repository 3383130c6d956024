// The host's command line: what acutPrintf and the host itself print.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace arx_host {

// Thread-safe: any thread may write (workers print through acutPrintf too).
class CommandLine {
 public:
  // Appends text; every newline completes a line. Echoed to standard output.
  void write(const std::wstring& text);
  // Completed lines since the last clear, and the line still being written.
  std::vector<std::wstring> lines() const;
  std::wstring currentLine() const;
  void clear();
  void setEcho(bool echo);

 private:
  mutable std::mutex m_mutex;          // guards every member below
  std::vector<std::wstring> m_lines;   // completed lines, oldest first
  std::wstring m_current;              // text after the last newline
  bool m_echo = true;                  // copy output to standard output
};

CommandLine& commandLine();

}  // namespace arx_host
