// Freeing what the host allocated for the caller.
#pragma once

// Frees a buffer the host allocated and nulls the pointer.
void acutDelBuffer(void*& buffer);
inline void acutDelBuffer(char*& buffer) {
  void* pointer = buffer;
  acutDelBuffer(pointer);
  buffer = nullptr;
}
// Frees a string the host allocated (an RTSTR value) and nulls the pointer.
inline void acutDelString(char*& string) { acutDelBuffer(string); }
inline void acutDelString(wchar_t*& string) {
  void* pointer = string;
  acutDelBuffer(pointer);
  string = nullptr;
}
